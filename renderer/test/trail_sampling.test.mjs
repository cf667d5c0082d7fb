import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pathPoints, arcPoint } from '../js/trail_sampling.js';

const circle = (r, angle) => [r * Math.cos(angle), 0, r * Math.sin(angle)];
const add = (a, b) => a.map((v, i) => v + b[i]);
const parents = { sun: null, earth: 'sun', moon: 'earth', a: 'b', b: 'a' };
const referenceOf = (id) => parents[id];

// A planet 1000 units from its star turning `planetTurn` between two states, and a moon 10
// units from the planet turning `moonTurn`; both on circles, so their true path is known.
function states(planetTurn, moonTurn) {
  const at = (f) => new Map([['sun', [0, 0, 0]], ['earth', circle(1000, 0.3 + f * planetTurn)],
    ['moon', circle(10, 1 + f * moonTurn)]]);
  const world = (f) => add(at(f).get('earth'), at(f).get('moon'));
  return { before: at(0), after: at(1), world };
}

test('a moon\'s trail between two states follows its path around its moving planet', () => {
  const cases = [
    // planet turn, moon turn, points expected (null: too far to tell)
    [0.01, 1.2, 12],
    [0.01, 0.05, 1],
    [0.5, 0.05, 5],
    [0.01, 2.3, 23],
    [0.01, 2.5, null],
    [0.01, -1.2, 12],
  ];
  for (const [planetTurn, moonTurn, count] of cases) {
    const { before, after, world } = states(planetTurn, moonTurn);
    const points = pathPoints('moon', world(1), referenceOf, before, after);
    if (count === null) {
      assert.equal(points, null, `${moonTurn}`);
      continue;
    }
    assert.equal(points.length, count, `${planetTurn}, ${moonTurn}`);
    points.forEach((p, k) => {
      const truth = world((k + 1) / count);
      assert.ok(Math.hypot(...p.map((v, i) => v - truth[i])) < 1e-9, `point ${k + 1} of ${count} on the path`);
    });
    assert.deepEqual(points[count - 1], world(1), 'the new place last, as placed');
  }
});

test('trail points where nothing is known of the way: the new place alone', () => {
  const { before, after, world } = states(0.01, 1.2);
  assert.deepEqual(pathPoints('moon', world(1), referenceOf, new Map(), after), [world(1)], 'first state');
  // Parents that point at each other do not make the walk endless.
  const loop = new Map([['a', [1, 0, 0]], ['b', [0, 1, 0]]]);
  const turned = new Map([['a', [0, 0, 1]], ['b', [0, 1, 0]]]);
  assert.equal(pathPoints('a', [5, 5, 5], referenceOf, loop, turned).length, 16);
  assert.deepEqual(pathPoints('earth', [1, 2, 3], referenceOf, before, before), [[1, 2, 3]], 'no motion');
});

test('arc points: along the circle between two directions, straight through zero or a half turn', () => {
  const cases = [
    [[2, 0, 0], [0, 4, 0], 0.5, [3 * Math.SQRT1_2, 3 * Math.SQRT1_2, 0]],
    [[0, 0, 0], [0, 4, 0], 0.25, [0, 1, 0]],
    [[1, 0, 0], [-3, 0, 0], 0.5, [-1, 0, 0]],
  ];
  for (const [a, b, f, expected] of cases) {
    arcPoint(a, b, f).forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 1e-12, `${a} ${b} ${f}`));
  }
});
