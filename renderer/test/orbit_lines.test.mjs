import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OrbitBatch, orbitStep } from '../js/orbit_lines.js';
import { designedElements } from '../js/orbits.js';

const circle = (id) => ({ id, kind: 'moon', elements: designedElements({}, 1) });

test('orbit lines: points enough to stay within a quarter pixel of the curve, at least twelve', () => {
  for (const [sizePx, step] of [[Infinity, 1], [20000, 1], [2000, 2], [200, 8], [60, 8], [16, 15], [1, 30]]) {
    assert.equal(orbitStep(sizePx), step, `${sizePx} px`);
  }
});

test('orbit lines: the index holds the shown lines only, closed, and changes only when asked', () => {
  const batch = new OrbitBatch([circle('a'), circle('b'), circle('c')]);
  const drawn = () => batch.lines.geometry.drawRange.count;
  assert.equal(drawn(), 3 * 360 * 2);
  batch.show(0, false);
  batch.show(1, true, 4);
  batch.commit();
  assert.equal(drawn(), (12 + 360) * 2);
  const index = batch.index.subarray(0, drawn());
  assert.deepEqual([...index.subarray(0, 4)], [360, 390, 390, 420], 'line b, every 30th point');
  assert.deepEqual([...index.subarray(22, 24)], [690, 360], 'closed back to its first point');
  assert.ok(index.subarray(24).every((v) => v >= 720), 'then line c in full');
  const version = batch.lines.geometry.index.version;
  batch.show(1, true, 4);
  batch.commit();
  assert.equal(batch.lines.geometry.index.version, version, 'nothing rewritten without a change');
  for (let k = 0; k < 3; k += 1) batch.show(k, false);
  batch.commit();
  assert.equal(batch.lines.visible, false);
});
