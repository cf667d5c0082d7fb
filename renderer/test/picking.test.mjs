import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pickAt, isClick } from '../js/picking.js';

const bodies = [
  { id: 'sun', x: 100, y: 100, radiusPx: 40, depth: 50 },
  { id: 'earth', x: 120, y: 100, radiusPx: 5, depth: 20 },
  { id: 'moon', x: 300, y: 300, radiusPx: 1.5, depth: 30 },
];

test('picks the nearest drawn disc under the pointer, then the closest edge within tolerance', () => {
  const cases = [
    ['inside two discs: the one nearer the camera', 121, 101, 'earth'],
    ['inside one disc', 80, 100, 'sun'],
    ['a tiny body within tolerance', 306, 300, 'moon'],
    ['too far from everything', 320, 320, null],
  ];
  for (const [what, x, y, expected] of cases) assert.equal(pickAt(bodies, x, y), expected, what);
  assert.equal(pickAt([], 0, 0), null);
});

test('a short press without movement is a click; a drag is not', () => {
  assert.equal(isClick({ x: 10, y: 10, time: 0 }, { x: 12, y: 11, time: 150 }), true);
  assert.equal(isClick({ x: 10, y: 10, time: 0 }, { x: 40, y: 10, time: 150 }), false);
  assert.equal(isClick({ x: 10, y: 10, time: 0 }, { x: 10, y: 10, time: 2000 }), false);
});
