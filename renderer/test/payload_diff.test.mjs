import { test } from 'node:test';
import assert from 'node:assert/strict';
import { interpretPayload } from '../js/payload.js';
import { diffBodies } from '../js/payload_diff.js';

function body(id, type, parent, extra = {}) {
  return {
    id, name: id.toUpperCase(), type, parent, physical: { mass_kg: 1e24 }, orbit: {}, appearance: {},
    scene: { radius: 2, orbit_radius: 10, lod: { physical_radius: 2 } },
    ...extra,
  };
}

const BASE = [
  body('sun', 'star', null),
  body('earth', 'planet', 'sun'),
  body('moon', 'moon', 'earth'),
  body('mars', 'planet', 'sun'),
  body('saturn', 'planet', 'sun'),
];
const RING = { id: 'rings', type: 'ring', parent: 'saturn', population: { count: 10 }, orbit: {}, scene: { inner_radius: 3, outer_radius: 5 } };

function payload(objects, extra = {}) {
  return interpretPayload({ name: 'Test', scale_mode: 'compact', environment: {}, objects, populations: [], ...extra });
}

const replace = (list, id, record) => list.map((b) => (b.id === id ? record : b));
const ids = (diff) => diff && {
  removed: diff.removed, changed: diff.changed.map((b) => b.id), added: diff.added.map((b) => b.id),
};

test('edits of a few bodies are applied alone; anything that needs the whole system rebuilds it', () => {
  const many = Array.from({ length: 40 }, (_, k) => body(`p${k}`, 'planet', 'sun'));
  const cases = [
    ['nothing changed', BASE, { removed: [], changed: [], added: [] }],
    ['a planet edited', replace(BASE, 'mars', body('mars', 'planet', 'sun', { scene: { radius: 3, orbit_radius: 12 } })),
      { removed: [], changed: ['mars'], added: [] }],
    ['a moon moved to another parent', replace(BASE, 'moon', body('moon', 'moon', 'mars')),
      { removed: [], changed: ['moon'], added: [] }],
    ['an object added', [...BASE, body('ceres', 'dwarf_planet', 'sun')], { removed: [], changed: [], added: ['ceres'] }],
    ['an object deleted with its moon', BASE.filter((b) => b.id !== 'earth' && b.id !== 'moon'),
      { removed: ['earth', 'moon'], changed: [], added: [] }],
    ['only the order changed', [...BASE].reverse(), { removed: [], changed: [], added: [] }],
    ['the star edited: every lit body depends on it', replace(BASE, 'sun', body('sun', 'star', null, { stellar: { temperature_k: 3000 } })), null],
    ['a second star added', [...BASE, body('sun2', 'star', null)], null],
    ['a black hole with a glowing disk added', [...BASE, body('bh', 'black_hole', null)], null],
    ['a black hole without a disk added', [...BASE, body('bh', 'black_hole', null, { black_hole: { accretion_disk: { enabled: false } } })],
      { removed: [], changed: [], added: ['bh'] }],
    ['the name alone changed', BASE, { removed: [], changed: [], added: [] }, { name: 'Renamed' }],
    ['the scale mode changed', BASE, null, { scale_mode: 'realistic' }],
    ['the sky changed', BASE, null, { environment: { deep_space: { enabled: true } } }],
    ['many bodies at once', [...BASE, ...many], null],
  ];
  const before = payload(BASE);
  for (const [name, objects, expected, extra] of cases) {
    assert.deepEqual(ids(diffBodies(before, payload(objects, extra), 400)), expected, name);
  }
  assert.equal(diffBodies(null, before, 400), null, 'no system yet');
});

test('a particle field rebuilds with the body it depends on; a level-of-detail step rebuilds all', () => {
  const withRing = payload(BASE, { populations: [RING] });
  const saturnEdited = replace(BASE, 'saturn', body('saturn', 'planet', 'sun', { rotation: { axial_tilt_deg: 20 } }));
  assert.equal(diffBodies(withRing, payload(saturnEdited, { populations: [RING] }), 400), null, 'the ring\'s planet');
  const marsEdited = replace(BASE, 'mars', body('mars', 'planet', 'sun', { scene: { radius: 3, orbit_radius: 12 } }));
  assert.deepEqual(ids(diffBodies(withRing, payload(marsEdited, { populations: [RING] }), 400)),
    { removed: [], changed: ['mars'], added: [] }, 'another planet');
  const belt = { id: 'belt', type: 'belt', parent: null, population: { count: 10 }, orbit: {}, scene: { inner_radius: 30, outer_radius: 50 } };
  const withRogue = [...BASE, body('rogue', 'planet', null)];
  const rogueEdited = replace(withRogue, 'rogue', body('rogue', 'planet', null, { physical: { mass_kg: 5e24 } }));
  assert.equal(diffBodies(payload(withRogue, { populations: [belt] }), payload(rogueEdited, { populations: [belt] }), 400), null,
    'a field around the centre depends on the mass of every root body');
  assert.deepEqual(ids(diffBodies(payload(withRogue, { populations: [belt] }),
    payload(replace(withRogue, 'mars', body('mars', 'planet', 'sun', { name: 'Ares' })), { populations: [belt] }), 400)),
  { removed: [], changed: ['mars'], added: [] }, '... but not on a planet\'s');
  const added = payload([...BASE, body('ceres', 'dwarf_planet', 'sun')]);
  assert.equal(diffBodies(payload(BASE), added, 5), null, 'spheres get fewer triangles past the limit');
  assert.notEqual(diffBodies(payload(BASE), added, 6), null, 'below the limit they stay');
});
