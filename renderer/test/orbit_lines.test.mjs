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

test('orbit lines: every point drawn is on its orbit, in its line\'s colour, as the lines grow on screen', () => {
  const bodies = [circle('a'), { id: 'b', kind: 'planet', color: [1, 0, 0], elements: designedElements({ eccentricity: 0.5, inclination_deg: 30 }, 7) }];
  const batch = new OrbitBatch(bodies);
  assert.equal(batch.lines.geometry.attributes.position, undefined, 'no buffers while nothing is shown');
  const paths = bodies.map((b) => orbitPath(b.elements, 360));
  const rgba = bodies.map((b) => [...orbitColor(b), b.kind === 'moon' ? 0.28 : 0.4].map((c) => Math.round(c * 255)));
  // Sizes on screen one after the other (steps 30, 15, 8, 2, 1), for line b and then both.
  for (const [sizeA, sizeB] of [[null, 1], [null, 16], [null, 60], [1, 2000], [16, Infinity], [Infinity, 4]]) {
    if (sizeA !== null) batch.show(0, true, sizeA);
    batch.show(1, true, sizeB);
    batch.commit();
    const { position, color } = batch.lines.geometry.attributes;
    const index = batch.index.subarray(0, batch.lines.geometry.drawRange.count);
    for (const v of index) {
      const [line, k] = [Math.floor(v / 360), v % 360];
      for (let i = 0; i < 3; i += 1) {
        assert.ok(Math.abs(position.array[v * 3 + i] - paths[line][k * 3 + i]) < 1e-5, `${sizeA} ${sizeB}: point ${k} of ${line}`);
      }
      assert.deepEqual([...color.array.subarray(v * 4, v * 4 + 4)], rgba[line]);
    }
    assert.ok(position.updateRanges.length > 0 || position.version > 0, 'new points are uploaded');
  }
});
