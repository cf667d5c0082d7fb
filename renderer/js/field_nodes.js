// Scene objects for population fields (belts, rings, clouds) and the deep-space backdrop.

import * as THREE from 'three';
import { populationLayout, starfieldLayout, milkyWayLayout, dustLayout } from './particle_layouts.js';
import { orbitBasis } from './orbits.js';
import { orbitingParticlesMaterial, backdropPointsMaterial, planetRingMaterial } from './materials.js';
import { makeParticleGeometry } from './particle_geometry.js';
import { glowCanvas, nebulaCanvas } from './surfaces.js';

const DEG = Math.PI / 180;
// The backdrop lies on a sphere of this radius around the backdrop camera.
const SKY_RADIUS = 5;
// Time fed to the particle shader wraps here: fields look the same at any phase, and float32
// keeps its precision.
const FIELD_TIME_WRAP_DAYS = 4096;
// No particle turns faster than this on screen, however fast the simulated clock runs.
const MAX_SCREEN_RATE_RAD_PER_S = 0.8;

export class PopulationNode {
  constructor(pop, centralMassKg) {
    this.pop = pop;
    const layout = populationLayout(pop, centralMassKg);
    const particle = new Float32Array(layout.count * 3);
    for (let k = 0; k < layout.count; k += 1) {
      particle[3 * k] = layout.radius[k];
      particle[3 * k + 1] = layout.angle[k];
      particle[3 * k + 2] = layout.height[k];
    }
    this.material = orbitingParticlesMaterial(pop.opacity, pop.shape === 'cloud');
    const basis = orbitBasis(pop.inclinationDeg * DEG, pop.nodeDeg * DEG, 0);
    this.material.uniforms.uP.value.set(...basis.p);
    this.material.uniforms.uQ.value.set(...basis.q);
    this.material.uniforms.uN.value.set(...basis.n);
    this.normal = basis.n;
    this.mesh = new THREE.Mesh(makeParticleGeometry({ ...layout, particle }), this.material);
    this.mesh.name = pop.id;
    this.mesh.renderOrder = 1;
    if (pop.shape === 'ring' && pop.outer > pop.inner) this.mesh.add(this.ringSheet(pop, basis));
  }

  // Under the particles of a ring, a faint banded sheet, so that it reads as one ring.
  ringSheet(pop, basis) {
    const colors = pop.colors.length ? pop.colors : [[0.9, 0.84, 0.72]];
    const mean = [0, 1, 2].map((i) => colors.reduce((sum, c) => sum + c[i], 0) / colors.length);
    const sheet = new THREE.Mesh(new THREE.RingGeometry(pop.inner, pop.outer, 192, 1),
      planetRingMaterial(mean, pop.opacity * 0.55, pop.inner, pop.outer));
    // RingGeometry lies in its x-y plane with +z as pole: turn that onto the field's plane.
    const p = new THREE.Vector3(...basis.p), q = new THREE.Vector3(...basis.q), n = new THREE.Vector3(...basis.n);
    sheet.quaternion.setFromRotationMatrix(new THREE.Matrix4().makeBasis(p, q, n));
    return sheet;
  }

  update(days, speed, pixelScale) {
    const uniforms = this.material.uniforms;
    uniforms.uTime.value = days % FIELD_TIME_WRAP_DAYS;
    uniforms.uMaxRate.value = MAX_SCREEN_RATE_RAD_PER_S / Math.max(Math.abs(speed), 1e-6);
    uniforms.uPixelScale.value = pixelScale;
  }
}

function pointsObject(layout) {
  const geometry = new THREE.BufferGeometry();
  const position = layout.position.map((v) => v * SKY_RADIUS);
  geometry.setAttribute('position', new THREE.BufferAttribute(position, 3));
  geometry.setAttribute('aColor', new THREE.BufferAttribute(layout.color, 3));
  geometry.setAttribute('aSize', new THREE.BufferAttribute(layout.size, 1));
  const points = new THREE.Points(geometry, backdropPointsMaterial(0.75));
  points.frustumCulled = false;
  return points;
}

function skyTexture(canvas) {
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

// A flat patch facing the centre (not a sprite: the sky is drawn into six cube faces, and a
// sprite would turn differently for each).
function skyPatch(texture, direction, angularSize, color, opacity, rotation) {
  const patch = new THREE.Mesh(new THREE.PlaneGeometry(1, 1), new THREE.MeshBasicMaterial({
    map: texture, color: new THREE.Color(...color), transparent: true, opacity,
    blending: THREE.AdditiveBlending, depthTest: false, depthWrite: false, side: THREE.DoubleSide,
  }));
  patch.position.set(...direction.map((v) => v * SKY_RADIUS));
  patch.lookAt(0, 0, 0);
  patch.rotateZ(rotation);
  patch.scale.setScalar(angularSize * SKY_RADIUS);
  return patch;
}

// The backdrop of environment.deep_space, a part at a time so that it can be built over a
// few frames: starfield, Milky Way band with its glow, dust, each only when enabled. Each part
// is an object to bake into the sky.
export function* deepSpaceParts(settings) {
  if (!settings.enabled) return;
  const { stars, milkyWay, dust } = settings;
  if (stars.enabled && stars.count > 0) yield pointsObject(starfieldLayout(stars, settings.seed));
  if (milkyWay.enabled && milkyWay.count > 0) {
    const band = milkyWayLayout(milkyWay, settings.seed);
    yield pointsObject(band);
    // A faint diffuse glow along the band, from a sample of its stars.
    const glow = skyTexture(glowCanvas(0.8));
    const patches = new THREE.Group();
    const step = Math.max(1, Math.floor(band.count / 40));
    for (let k = 0; k < band.count; k += step) {
      const direction = Array.from(band.position.subarray(3 * k, 3 * k + 3));
      patches.add(skyPatch(glow, direction, milkyWay.widthDeg * DEG * 2.2, [0.75, 0.78, 0.95],
        0.05 * milkyWay.brightness * (0.5 + milkyWay.density), 0));
    }
    yield patches;
  }
  if (dust.enabled && dust.count > 0 && dust.intensity > 0) {
    const nebula = skyTexture(nebulaCanvas());
    const clouds = new THREE.Group();
    for (const cloud of dustLayout(dust, milkyWay, settings.seed)) {
      clouds.add(skyPatch(nebula, cloud.direction, cloud.size, cloud.color, Math.min(cloud.opacity * 1.2, 1), cloud.rotation));
    }
    yield clouds;
  }
}
