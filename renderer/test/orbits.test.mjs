import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  designedElements, orbitPosition, orbitPath, solveKepler, trueToMeanAnomaly, eccentricToTrueAnomaly,
  elementFrameToScene, MAX_DRAWN_ECCENTRICITY,
} from '../js/orbits.js';

function assertNear(actual, expected, tolerance = 1e-9, what = '') {
  assert.equal(actual.length, expected.length);
  actual.forEach((v, i) => {
    assert.ok(Math.abs(v - expected[i]) <= tolerance, `${what} component ${i}: ${v} vs ${expected[i]}`);
  });
}

const distance = (p) => Math.hypot(...p);

test('element frame (X, Y, Z) is drawn at (X, Z, -Y)', () => {
  assert.deepEqual(elementFrameToScene(1, 2, 3), [1, 3, -2]);
});

test('positions on known orbits', () => {
  const cases = [
    {
      what: 'circular orbit starts on +X and moves towards -Z (counter-clockwise about +y)',
      orbit: { period_days: 100 }, a: 10, days: [0, 25, 50],
      expected: [[10, 0, 0], [0, 0, -10], [-10, 0, 0]],
    },
    {
      what: 'eccentric orbit: periapsis at start, apoapsis half a period later',
      orbit: { eccentricity: 0.5, period_days: 40 }, a: 8, days: [0, 20, 40],
      expected: [[4, 0, 0], [-12, 0, 0], [4, 0, 0]],
    },
    {
      what: 'inclined 90 degrees: a quarter period later the body stands on the pole +y',
      orbit: { inclination_deg: 90, period_days: 4 }, a: 3, days: [1],
      expected: [[0, 3, 0]],
    },
    {
      what: 'node 90 degrees turns the periapsis to element +Y, drawn at scene -Z',
      orbit: { longitude_ascending_node_deg: 90 }, a: 2, days: [0],
      expected: [[0, 0, -2]],
    },
    {
      what: 'argument of periapsis 180 degrees puts the periapsis on -X',
      orbit: { argument_periapsis_deg: 180, eccentricity: 0.2 }, a: 5, days: [0],
      expected: [[-4, 0, 0]],
    },
    {
      what: 'true anomaly 90 degrees on an eccentric orbit: distance is the semi-latus rectum',
      orbit: { eccentricity: 0.6, true_anomaly_deg: 90 }, a: 10, days: [0],
      expected: [[0, 0, -6.4]],
    },
    {
      what: 'a negative period runs the orbit backwards',
      orbit: { period_days: -100 }, a: 10, days: [25],
      expected: [[0, 0, 10]],
    },
    {
      what: 'numbers written as text are read',
      orbit: { eccentricity: '0.5', period_days: '40' }, a: '8', days: [20],
      expected: [[-12, 0, 0]],
    },
  ];
  for (const c of cases) {
    const el = designedElements(c.orbit, c.a);
    c.days.forEach((d, k) => assertNear(orbitPosition(el, d), c.expected[k], 1e-9, `${c.what} at day ${d}`));
  }
});

test('mean anomaly is a mean anomaly: Kepler equation solved', () => {
  const e = 0.6;
  const el = designedElements({ eccentricity: e, mean_anomaly_deg: 90 }, 1);
  const E = solveKepler(Math.PI / 2, e);
  assert.ok(Math.abs(E - e * Math.sin(E) - Math.PI / 2) < 1e-12);
  const nu = eccentricToTrueAnomaly(E, e);
  const r = (1 - e * e) / (1 + e * Math.cos(nu));
  assertNear(orbitPosition(el, 0), [r * Math.cos(nu), 0, -r * Math.sin(nu)], 1e-12);
});

test('true anomaly wins over mean anomaly, and converts back exactly', () => {
  const el = designedElements({ eccentricity: 0.3, true_anomaly_deg: 120, mean_anomaly_deg: 10 }, 1);
  assert.ok(Math.abs(el.meanAnomalyAtStart - trueToMeanAnomaly((120 * Math.PI) / 180, 0.3)) < 1e-15);
  const p = orbitPosition(el, 0);
  assert.ok(Math.abs(Math.atan2(-p[2], p[0]) - (120 * Math.PI) / 180) < 1e-12);
});

test('Kepler solver converges for eccentricities up to the drawing limit', () => {
  for (const e of [0, 0.1, 0.5, 0.9, MAX_DRAWN_ECCENTRICITY]) {
    for (let M = -7; M <= 7; M += 0.37) {
      const E = solveKepler(M, e);
      const residual = E - e * Math.sin(E) - M;
      const wrapped = Math.atan2(Math.sin(residual), Math.cos(residual));
      assert.ok(Math.abs(wrapped) < 1e-12, `e=${e} M=${M}`);
    }
  }
});

test('position after many periods keeps its precision', () => {
  const el = designedElements({ period_days: 365.25 }, 500);
  assertNear(orbitPosition(el, 365.25 * 1e7 + 365.25 / 4), [0, 0, -500], 1e-4);
});

test('values that cannot place a body answer null; odd values get drawable defaults', () => {
  assert.equal(designedElements({}, NaN), null);
  assert.equal(designedElements({}, Infinity), null);
  assert.equal(designedElements({ eccentricity: NaN }, 1), null);
  assert.equal(designedElements({ inclination_deg: -Infinity }, 1), null);
  const hyperbolic = designedElements({ eccentricity: 1.5 }, 1);
  assert.equal(hyperbolic.e, MAX_DRAWN_ECCENTRICITY);
  assert.equal(hyperbolic.eccentricityClamped, true);
  const negative = designedElements({ eccentricity: -0.2 }, 1);
  assert.equal(negative.e, 0);
  assert.equal(designedElements({}, -5).a, 0);
  assert.equal(designedElements({ period_days: NaN }, 1).periodDays, 0);
  assert.equal(designedElements({ eccentricity: 'round', inclination_deg: null }, 1).e, 0);
});

test('orbit path is the closed ellipse: every point at the focal distance of its angle', () => {
  const e = 0.4, a = 7;
  const el = designedElements({ eccentricity: e, inclination_deg: 30, longitude_ascending_node_deg: 40, argument_periapsis_deg: 50 }, a);
  const path = orbitPath(el, 64);
  assert.equal(path.length, 64 * 3);
  const n = el.basis.n;
  for (let k = 0; k < 64; k += 1) {
    const p = [path[3 * k], path[3 * k + 1], path[3 * k + 2]];
    const r = distance(p);
    assert.ok(r >= a * (1 - e) - 1e-9 && r <= a * (1 + e) + 1e-9);
    assert.ok(Math.abs(p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) < 1e-9, 'point in the orbit plane');
  }
  assertNear([path[0], path[1], path[2]], orbitPosition(el, 0), 1e-12);
});
