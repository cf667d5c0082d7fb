import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OrbitBatch, orbitStep, orbitColor } from '../js/orbit_lines.js';
import { designedElements, orbitPath } from '../js/orbits.js';

const circle = (id) => ({ id, kind: 'moon', elements: designedElements({}, 1) });

test('orbit lines: points enough to stay within a quarter pixel of the curve, at least twelve', () => {
  for (const [sizePx, step] of [[Infinity, 1], [20000, 1], [2000, 2], [200, 8], [60, 8], [16, 15], [1, 30]]) {
    assert.equal(orbitStep(sizePx), step, `${sizePx} px`);
  }
});

test('orbit lines: the index holds the shown lines only, closed, and changes only when asked', () => {
  const batch = new OrbitBatch([circle('a'), circle('b'), circle('c')]);
  const drawn = () => batch.lines.geometry.drawRange.count;
  assert.equal(drawn(), 0, 'nothing until shown');
  assert.equal(batch.lines.visible, false);
  batch.show(0, false);
  batch.show(1, true, 4);
  batch.show(2, true);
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

test('orbit lines: a line\'s points and colour are there once it is shown, not before', () => {
  const bodies = [circle('a'), { id: 'b', kind: 'planet', color: [1, 0, 0], elements: designedElements({ eccentricity: 0.5, inclination_deg: 30 }, 7) }];
  const batch = new OrbitBatch(bodies);
  assert.equal(batch.lines.geometry.attributes.position, undefined, 'no buffers while nothing is shown');
  const line = (array, b, size) => [...array.subarray(b * 360 * size, (b + 1) * 360 * size)];
  batch.show(1, true, 50);
  batch.commit();
  const { position, color } = batch.lines.geometry.attributes;
  const path = orbitPath(bodies[1].elements, 360);
  line(position.array, 1, 3).forEach((v, i) => assert.ok(Math.abs(v - path[i]) < 1e-5, `coordinate ${i}`));
  const rgba = [...orbitColor(bodies[1]), 0.4].map(Math.fround);
  assert.deepEqual(line(color.array, 1, 4), Array.from({ length: 360 }, () => rgba).flat());
  assert.ok(line(position.array, 0, 3).every((v) => v === 0), 'the hidden line is not laid out');
  assert.ok(position.updateRanges.some((r) => r.start === 360 * 3 && r.count === 360 * 3), 'the new points are uploaded');
  batch.show(0, true);
  batch.commit();
  assert.equal(Math.hypot(...line(position.array, 0, 3).slice(0, 3)), 1, 'a unit circle from its first point');
});
