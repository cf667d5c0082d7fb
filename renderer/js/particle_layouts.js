// Where the particles of population fields and of the deep-space backdrop lie. Plain arrays,
// seeded, so a system looks the same every time; the builders upload them to the GPU.

import { seededRandom, gaussian } from './random.js';
import { blackBodyColor, mix, scale, POPULATION_PALETTES } from './colors.js';
import { clamp } from './fields.js';
import { homeViewDirection } from './home_view.js';

export const G_KM3_PER_KG_S2 = 6.6743e-20;
const SECONDS_PER_DAY = 86400;
const DEG = Math.PI / 180;
// The galactic plane: its core (longitude 0) straight ahead in the home view, the band
// crossing the screen at an angle.
const BAND_SLANT_RAD = 35 * DEG;
const GALAXY = (() => {
  const core = homeViewDirection();
  const side = normalize(cross(core, [0, 1, 0]));
  const up = cross(side, core);
  const along = side.map((v, i) => Math.cos(BAND_SLANT_RAD) * v + Math.sin(BAND_SLANT_RAD) * up[i]);
  return { core, along, pole: cross(core, along) };
})();

function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

function normalize(v) {
  const length = Math.hypot(...v);
  return v.map((x) => x / length);
}

// Angular speed in radians per day of a circular orbit of `radiusKm` around `massKg`.
export function circularRateRadPerDay(radiusKm, massKg) {
  if (!(radiusKm > 0) || !(massKg > 0)) return 0;
  return Math.sqrt((G_KM3_PER_KG_S2 * massKg) / radiusKm ** 3) * SECONDS_PER_DAY;
}

// Density of a planetary ring across its width (0 inner edge .. 1 outer edge): a few bright
// bands and one dark gap, so a ring reads as a ring and not as a disc of dust.
function ringDensity(f) {
  const gap = Math.exp(-(((f - 0.72) / 0.03) ** 2));
  const bands = 0.75 + 0.25 * Math.sin(f * 37.0) * Math.sin(f * 11.0);
  return clamp(bands * (1 - 0.92 * gap), 0.02, 1);
}

function sampleRadius(shape, inner, outer, random) {
  const width = outer - inner;
  if (!(width > 0)) return inner * (1 + 0.02 * (random() - 0.5));
  if (shape === 'belt') return clamp(inner + width * (0.5 + 0.22 * gaussian(random)), inner, outer);
  for (let tries = 0; tries < 32; tries += 1) {
    // Even over the area of the annulus, thinned by the ring's bands.
    const r = Math.sqrt(inner * inner + random() * (outer * outer - inner * inner));
    if (shape !== 'ring' || random() < ringDensity((r - inner) / width)) return r;
  }
  return inner + width * random();
}

export function populationLayout(pop, centralMassKg) {
  const random = seededRandom(pop.seed);
  const n = pop.count;
  const out = {
    count: n,
    radius: new Float32Array(n),
    angle: new Float32Array(n),
    height: new Float32Array(n),
    size: new Float32Array(n),
    color: new Float32Array(n * 3),
    rate: new Float32Array(n),
  };
  const palette = pop.colors.length ? pop.colors : POPULATION_PALETTES[pop.shape];
  const extent = Math.max(pop.outer, 1e-6);
  const baseSize = pop.particleSize > 0 ? pop.particleSize
    : extent * { ring: 0.0016, belt: 0.0009, cloud: 0.0015 }[pop.shape];
  const widthKm = pop.outerKm - pop.innerKm;
  for (let k = 0; k < n; k += 1) {
    let r = sampleRadius(pop.shape, pop.inner, pop.outer, random);
    let h;
    if (pop.shape === 'cloud') {
      const z = 2 * random() - 1;
      h = r * z;
      r *= Math.sqrt(1 - z * z);
    } else {
      h = gaussian(random) * r * (pop.shape === 'ring' ? 0.0015 : 0.035);
    }
    out.radius[k] = r;
    out.height[k] = h;
    out.angle[k] = random() * 2 * Math.PI;
    out.size[k] = baseSize * (0.45 + random() * 1.1);
    const shade = 0.7 + 0.5 * random();
    const c = scale(palette[Math.floor(random() * palette.length)], shade);
    out.color.set(c, k * 3);
    if (pop.shape !== 'cloud') {
      const f = pop.outer > pop.inner ? (r - pop.inner) / (pop.outer - pop.inner) : 0;
      out.rate[k] = circularRateRadPerDay(pop.innerKm + f * widthKm, centralMassKg);
    }
  }
  return out;
}

function randomDirection(random) {
  const z = 2 * random() - 1;
  const phi = 2 * Math.PI * random();
  const s = Math.sqrt(1 - z * z);
  return [s * Math.cos(phi), z, s * Math.sin(phi)];
}

// A direction at galactic longitude `lon` and latitude `lat` (radians), in scene axes.
function galacticDirection(lon, lat) {
  const a = Math.cos(lat) * Math.cos(lon), b = Math.cos(lat) * Math.sin(lon), c = Math.sin(lat);
  return [0, 1, 2].map((i) => a * GALAXY.core[i] + b * GALAXY.along[i] + c * GALAXY.pole[i]);
}

function starTemperature(random) {
  const u = random();
  if (u < 0.55) return 3200 + 1800 * random();
  if (u < 0.85) return 5000 + 2000 * random();
  if (u < 0.97) return 7000 + 5000 * random();
  return 12000 + 18000 * random();
}

// Points on the unit sphere: direction, colour and size in pixels (before the pixel ratio).
function pointCloud(n) {
  return { count: n, position: new Float32Array(n * 3), color: new Float32Array(n * 3), size: new Float32Array(n) };
}

export function starfieldLayout(stars, seed) {
  const random = seededRandom(seed ^ 0x5f3759df);
  const out = pointCloud(stars.count);
  for (let k = 0; k < out.count; k += 1) {
    out.position.set(randomDirection(random), k * 3);
    const magnitude = random() ** 7;
    out.size[k] = 0.8 + 2.6 * magnitude;
    const light = stars.brightness * (0.35 + 0.65 * Math.sqrt(magnitude) + 0.25 * random());
    out.color.set(scale(mix(blackBodyColor(starTemperature(random)), [1, 1, 1], 0.35), light), k * 3);
  }
  return out;
}

export function milkyWayLayout(band, seed) {
  const random = seededRandom(seed ^ 0x2545f491);
  const out = pointCloud(band.count);
  const sigma = (band.widthDeg * DEG) / 2;
  for (let k = 0; k < out.count; k += 1) {
    // Denser settings pull the stars towards the core (longitude 0) and the mid-plane.
    const core = random() < band.density * 0.6;
    const lon = core ? gaussian(random) * 0.9 : random() * 2 * Math.PI;
    const lat = gaussian(random) * sigma * (core ? 0.6 : 1) * (1.3 - 0.5 * band.density);
    out.position.set(galacticDirection(lon, lat), k * 3);
    out.size[k] = 0.7 + 1.6 * random() ** 3;
    const warm = mix([1.0, 0.93, 0.82], [0.8, 0.86, 1.0], random() * 0.6);
    out.color.set(scale(warm, band.brightness * (0.5 + random() * (core ? 1.4 : 0.9))), k * 3);
  }
  return out;
}

const DUST_TINTS = [[0.55, 0.35, 0.75], [0.25, 0.45, 0.7], [0.7, 0.42, 0.3], [0.3, 0.6, 0.62], [0.6, 0.3, 0.45]];

// Soft clouds along the galactic band: direction, angular size (radians), colour, rotation.
export function dustLayout(dust, band, seed) {
  const random = seededRandom(seed ^ 0x1b873593);
  const sigma = (band.widthDeg * DEG) / 2;
  return Array.from({ length: dust.count }, () => ({
    direction: galacticDirection(random() * 2 * Math.PI, gaussian(random) * sigma * 1.5),
    size: 0.25 + 0.55 * random(),
    color: DUST_TINTS[Math.floor(random() * DUST_TINTS.length)],
    opacity: dust.intensity * (0.5 + random()),
    rotation: random() * 2 * Math.PI,
  }));
}
