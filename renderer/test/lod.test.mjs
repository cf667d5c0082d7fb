import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lodHints, displayRadius, pixelsPerUnit } from '../js/lod.js';

const FOV = (50 * Math.PI) / 180;
const HEIGHT = 800;

test('drawn radius: true size when large enough, enlarged to the pixel floor, capped by the boost', () => {
  const hints = lodHints({ physical_radius: 2, min_apparent_pixels: 4, max_visibility_boost: 3 }, 2);
  const ppu = (d) => pixelsPerUnit(d, FOV, HEIGHT);
  const cases = [
    { what: 'close: the true radius', distance: 10, expected: 2 },
    { what: 'far: enlarged to 4 pixels across', distance: 2000, expected: 2 / ppu(2000) },
    { what: 'very far: never beyond 3 times the true radius', distance: 1e6, expected: 6 },
    { what: 'camera inside or at the body: the true radius', distance: 0, expected: 2 },
  ];
  for (const c of cases) {
    const r = displayRadius(hints, c.distance, FOV, HEIGHT);
    assert.ok(Math.abs(r - c.expected) < 1e-12, `${c.what}: ${r} vs ${c.expected}`);
    assert.ok(r >= 2 && r <= 6);
  }
  const atFloor = displayRadius(hints, 2000, FOV, HEIGHT) * ppu(2000) * 2;
  assert.ok(Math.abs(atFloor - 4) < 1e-9, 'the enlarged body is exactly 4 pixels across');
});

test('hints with missing or unusable values never shrink nor blow up a body', () => {
  const cases = [
    { lod: undefined, expected: { physicalRadius: 5, minApparentPixels: 0, maxVisibilityBoost: 1 } },
    { lod: { min_apparent_pixels: NaN, max_visibility_boost: 0.2 }, expected: { physicalRadius: 5, minApparentPixels: 0, maxVisibilityBoost: 1 } },
    { lod: { min_apparent_pixels: -3, max_visibility_boost: Infinity }, expected: { physicalRadius: 5, minApparentPixels: 0, maxVisibilityBoost: 1 } },
    { lod: { min_apparent_pixels: '6', max_visibility_boost: '2.5' }, expected: { physicalRadius: 5, minApparentPixels: 6, maxVisibilityBoost: 2.5 } },
  ];
  for (const c of cases) {
    const hints = lodHints(c.lod, 5);
    assert.deepEqual(hints, c.expected);
    assert.equal(displayRadius(hints, 1e9, FOV, HEIGHT), 5 * hints.maxVisibilityBoost);
  }
  assert.equal(displayRadius(lodHints({}, 0), 100, FOV, HEIGHT), 0);
});
