// Colours of things in the sky, as [r, g, b] in 0..1 (sRGB).

import { clamp } from './fields.js';

// The colour of a black body at `kelvin`, after Tanner Helland's fit of the CIE 1964 data;
// good from 1000 K to 40000 K.
export function blackBodyColor(kelvin) {
  const t = clamp(kelvin, 1000, 40000) / 100;
  const red = t <= 66 ? 255 : 329.698727446 * (t - 60) ** -0.1332047592;
  const green = t <= 66 ? 99.4708025861 * Math.log(t) - 161.1195681661 : 288.1221695283 * (t - 60) ** -0.0755148492;
  const blue = t >= 66 ? 255 : t <= 19 ? 0 : 138.5177312231 * Math.log(t - 10) - 305.0447927307;
  return [red, green, blue].map((c) => clamp(c, 0, 255) / 255);
}

// Seen by eye, black bodies are pale: the drawn colour of a star has its hue made plainer, so
// that an M dwarf reads orange-red, a K giant orange, the Sun yellow-white and an O star
// blue-white. The brightest channel is 1, so no channel clips towards white or yellow.
const STAR_SATURATION = 1.6;

export function starColorFromTemperature(kelvin) {
  const color = blackBodyColor(Number.isFinite(kelvin) ? kelvin : 5772);
  const luma = 0.2126 * color[0] + 0.7152 * color[1] + 0.0722 * color[2];
  const vivid = color.map((c) => Math.max(luma + (c - luma) * STAR_SATURATION, 0));
  const peak = Math.max(...vivid);
  return vivid.map((c) => c / peak);
}

// An explicit appearance colour wins over the temperature.
export function starColor(desc) {
  return desc.color ?? starColorFromTemperature(desc.temperatureK);
}

export function mix(a, b, f) {
  return a.map((v, i) => v + (b[i] - v) * f);
}

export function scale(color, f) {
  return color.map((v) => clamp(v * f, 0, 1));
}

export function toCss(color, alpha = 1) {
  const [r, g, b] = color.map((v) => Math.round(clamp(v, 0, 1) * 255));
  return alpha >= 1 ? `rgb(${r},${g},${b})` : `rgba(${r},${g},${b},${alpha})`;
}

// Colour of an orbit line and a trail by body type.
export const TYPE_TINT = {
  star: [1.0, 0.82, 0.45],
  planet: [0.45, 0.68, 1.0],
  dwarf_planet: [0.74, 0.6, 1.0],
  moon: [0.62, 0.7, 0.78],
  black_hole: [1.0, 0.55, 0.25],
};

// Particle colours of a population field when its appearance gives none.
export const POPULATION_PALETTES = {
  belt: [[0.62, 0.56, 0.5], [0.5, 0.47, 0.44], [0.72, 0.63, 0.52], [0.45, 0.4, 0.36]],
  ring: [[0.93, 0.87, 0.76], [0.82, 0.75, 0.63], [0.97, 0.94, 0.88], [0.7, 0.64, 0.55]],
  cloud: [[0.62, 0.74, 0.9], [0.78, 0.85, 0.95], [0.55, 0.62, 0.78]],
};
