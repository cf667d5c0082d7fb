import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { interpretPayload } from '../js/payload.js';

// The records every reader of the program is held to (tests/data/records/record_facts.json); the
// page's reading of a record's mass and radius is the "page" answer of each case.
const table = JSON.parse(
  readFileSync(new URL('../../tests/data/records/record_facts.json', import.meta.url), 'utf8'));

function payloadOf(record) {
  const item = {
    parent: null, physical: {}, orbit: {}, rotation: {}, appearance: {}, stellar: {}, black_hole: {},
    render: {}, description: '', ...record,
    scene: { radius: 1, orbit_radius: 0, lod: { physical_radius: 1, min_apparent_pixels: 3, max_visibility_boost: 3 } },
  };
  return { name: 'Records', scale_mode: 'astronomical', environment: {}, objects: [item], populations: [] };
}

function assertClose(actual, expected, what) {
  if (expected === null) {
    assert.equal(actual, undefined, what);
    return;
  }
  assert.ok(Math.abs(actual - expected) <= Math.abs(expected) * 1e-12, `${what}: ${actual} is not ${expected}`);
}

test('the page reads mass and radius of the shared records as the table says', () => {
  assert.ok(table.cases.length > 0);
  for (const c of table.cases) {
    const [body] = interpretPayload(payloadOf(c.record)).bodies;
    assertClose(body.massKg, c.page.mass_kg, `${c.case}: mass`);
    assertClose(body.radiusKm, c.page.radius_km, `${c.case}: radius`);
  }
});
