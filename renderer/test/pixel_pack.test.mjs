import { test } from 'node:test';
import assert from 'node:assert/strict';
import { composeFrame, base64Of } from '../js/pixel_pack.js';

test('frames are turned top row first, with the overlay laid over by its alpha', () => {
  // 2 x 2: scene rows bottom first (row 0 is the bottom), overlay rows top first.
  const scene = Uint8Array.from([
    10, 20, 30, 255, 40, 50, 60, 255, // bottom row
    70, 80, 90, 255, 100, 110, 120, 255, // top row
  ]);
  const overlay = Uint8Array.from([
    0, 0, 0, 0, 255, 255, 255, 255, // top row: clear, then opaque white
    200, 0, 0, 128, 0, 0, 0, 0, // bottom row: half red, then clear
  ]);
  assert.deepEqual([...composeFrame(scene, overlay, 2, 2, 3)], [
    70, 80, 90, 255, 255, 255,
    Math.trunc((10 * 127 + 200 * 128 + 127) / 255), Math.trunc((20 * 127 + 127) / 255), Math.trunc((30 * 127 + 127) / 255), 40, 50, 60,
  ]);
  const rgba = composeFrame(scene, overlay, 2, 2, 4);
  assert.deepEqual([...rgba.slice(0, 8)], [70, 80, 90, 255, 255, 255, 255, 255]);
});

test('base64 as the standard alphabet writes it, for every length of the last group', () => {
  for (const length of [0, 1, 2, 3, 4, 5, 100, 3000]) {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 37 + 11) & 255);
    assert.equal(base64Of(bytes), Buffer.from(bytes).toString('base64'), `length ${length}`);
  }
});
