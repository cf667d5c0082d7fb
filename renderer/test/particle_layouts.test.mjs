import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  populationLayout, starfieldLayout, milkyWayLayout, dustLayout, circularRateRadPerDay,
} from '../js/particle_layouts.js';

function field(shape, inner, outer, extra = {}) {
  return { shape, inner, outer, innerKm: 0, outerKm: 0, count: 2000, colors: [], opacity: 1, seed: 7, ...extra };
}

test('population particles lie between the inner and outer radius (in the plane; in space for clouds)', () => {
  const cases = [field('ring', 10, 20), field('belt', 100, 180), field('cloud', 500, 900), field('ring', 0, 5)];
  for (const pop of cases) {
    const layout = populationLayout(pop, 0);
    assert.equal(layout.count, pop.count);
    for (let k = 0; k < layout.count; k += 1) {
      const r = pop.shape === 'cloud' ? Math.hypot(layout.radius[k], layout.height[k]) : layout.radius[k];
      assert.ok(r >= pop.inner * 0.999 - 1e-9 && r <= pop.outer * 1.001 + 1e-6, `${pop.shape}: ${r}`);
      assert.ok(layout.size[k] > 0);
    }
  }
});

test('a field of no width stays on its radius, and a field of no particles is empty', () => {
  const thin = populationLayout(field('belt', 50, 50), 0);
  for (const r of thin.radius) assert.ok(Math.abs(r - 50) <= 0.5 + 1e-9);
  assert.equal(populationLayout(field('ring', 1, 2, { count: 0 }), 0).radius.length, 0);
});

test('the same seed gives the same field; colours come from the appearance when given', () => {
  const a = populationLayout(field('belt', 1, 2, { colors: [[1, 0, 0]] }), 0);
  const b = populationLayout(field('belt', 1, 2, { colors: [[1, 0, 0]] }), 0);
  assert.deepEqual(a.radius, b.radius);
  for (let k = 0; k < a.count; k += 1) {
    assert.equal(a.color[3 * k + 1], 0);
    assert.equal(a.color[3 * k + 2], 0);
  }
});

test('particles orbit at the Kepler rate of their physical radius', () => {
  const earthMassKg = 5.972e24;
  // The Moon's distance: about 27.3 days per turn.
  const rate = circularRateRadPerDay(384400, earthMassKg);
  assert.ok(Math.abs((2 * Math.PI) / rate - 27.4) < 0.2);
  assert.equal(circularRateRadPerDay(0, earthMassKg), 0);
  assert.equal(circularRateRadPerDay(1000, 0), 0);
  const ring = populationLayout(field('ring', 10, 20, { innerKm: 70000, outerKm: 140000 }), 5.683e26);
  for (let k = 0; k < ring.count; k += 1) {
    const km = 70000 + ((ring.radius[k] - 10) / 10) * 70000;
    assert.ok(Math.abs(ring.rate[k] - circularRateRadPerDay(km, 5.683e26)) <= 1e-5 * ring.rate[k]);
  }
});

test('backdrop stars are unit directions with the requested counts', () => {
  const stars = starfieldLayout({ count: 500, brightness: 0.8 }, 1977);
  const band = milkyWayLayout({ count: 300, density: 0.68, brightness: 0.3, widthDeg: 16 }, 1977);
  for (const cloud of [stars, band]) {
    for (let k = 0; k < cloud.count; k += 1) {
      const p = cloud.position.subarray(3 * k, 3 * k + 3);
      assert.ok(Math.abs(Math.hypot(...p) - 1) < 1e-6);
    }
  }
  assert.equal(stars.count, 500);
  assert.equal(band.count, 300);
  assert.equal(dustLayout({ count: 14, intensity: 0.1 }, { widthDeg: 16 }, 1977).length, 14);
  assert.notDeepEqual(starfieldLayout({ count: 50, brightness: 1 }, 1).position,
    starfieldLayout({ count: 50, brightness: 1 }, 2).position, 'the seed changes the sky');
});
