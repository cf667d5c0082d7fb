// Level of detail: how large a body is drawn. Its true scene radius, enlarged only as far as
// needed to keep it `minApparentPixels` across on screen, and never beyond
// `maxVisibilityBoost` times the true radius.

import { isObject, readFinite } from './fields.js';

// The hints of a payload's scene.lod for a body of scene radius `sceneRadius`; the drawn size
// starts from scene.radius, which the payload gives as lod.physical_radius too.
export function lodHints(lod, sceneRadius) {
  const source = isObject(lod) ? lod : {};
  return {
    physicalRadius: Math.max(sceneRadius, 0),
    minApparentPixels: Math.max(readFinite(source, 'min_apparent_pixels', 0), 0),
    maxVisibilityBoost: Math.max(readFinite(source, 'max_visibility_boost', 1), 1),
  };
}

// Pixels per scene unit at `distance` from a perspective camera with vertical field of view
// `fovYRad` looking into a viewport `viewportHeightPx` tall.
export function pixelsPerUnit(distance, fovYRad, viewportHeightPx) {
  if (!(distance > 0)) return Infinity;
  return viewportHeightPx / (2 * distance * Math.tan(fovYRad / 2));
}

export function displayRadius(hints, distance, fovYRad, viewportHeightPx) {
  const r = hints.physicalRadius;
  const scale = pixelsPerUnit(distance, fovYRad, viewportHeightPx);
  if (!(r > 0) || !Number.isFinite(scale) || !(scale > 0)) return r;
  const neededForPixels = hints.minApparentPixels / 2 / scale;
  return Math.min(Math.max(r, neededForPixels), r * hints.maxVisibilityBoost);
}
