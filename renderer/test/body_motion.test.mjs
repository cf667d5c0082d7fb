import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  orbitDistanceKm, localDistanceKm, physicalOffset, speedKmS, MotionWatch,
} from '../js/body_motion.js';
import { interpretPayload } from '../js/payload.js';

const AU_KM = 149597870.7;

function close(actual, expected, relative, what) {
  assert.ok(Math.abs(actual - expected) <= relative * Math.abs(expected), `${what}: ${actual} against ${expected}`);
}

test('scene distances turn back into kilometres in every mode, around a star and around a parent', () => {
  // Scene distances of 1 AU around a star, and of 60 radii around an Earth-sized parent
  // (radius 6371 km, scene radius 4.2), as the program's scale gives them.
  const cases = [
    ['astronomical', 380 * Math.log(4.2), 4.2 * (1.7 + 1.3 * Math.log(61))],
    ['educational', 220, 4.2 * (1.4 + 1.15 * Math.log(61))],
    ['compact', 300 * Math.log(3), 4.2 * (1.25 + 0.95 * Math.log(61))],
    ['true_scale', AU_KM / 250000, 4.2 * (1.5 + 1.35 * Math.log(61))],
    ['no such mode', 380 * Math.log(4.2), 4.2 * (1.7 + 1.3 * Math.log(61))],
  ];
  for (const [mode, au, local] of cases) {
    close(orbitDistanceKm(au, mode), AU_KM, 1e-12, `${mode} 1 AU`);
    close(localDistanceKm(local, 6371, 4.2, mode), 60 * 6371, 1e-12, `${mode} 60 radii`);
  }
  assert.equal(orbitDistanceKm(0, 'compact'), 0);
  assert.equal(orbitDistanceKm(-1, 'true_scale'), -250000);
});

test('local distances the scale cannot tell apart are unknown, not guessed', () => {
  // On the floor: anything from the parent's surface to a few radii gives the same scene distance.
  assert.equal(localDistanceKm(4.2 * 2.4, 6371, 4.2, 'educational'), null);
  assert.equal(localDistanceKm(4.2 * 2.4, 6371, 4.2, 'compact'), null);
  assert.equal(localDistanceKm(4.2 * (1.7 + 1.3 * Math.LN2), 6371, 4.2, 'astronomical'), null, 'inside the parent');
  assert.equal(localDistanceKm(30, 0, 4.2, 'astronomical'), null, 'a parent without a radius');
  assert.equal(localDistanceKm(0, 6371, 4.2, 'astronomical'), null);
  assert.ok(localDistanceKm(4.2 * 2.41, 6371, 4.2, 'educational') > 6371);
});

function system(objects) {
  const scene = { radius: 4.2, orbit_radius: 0 };
  return new Map(interpretPayload({
    objects: objects.map(([id, type, parent, physical = {}]) => ({ id, name: id, type, parent, physical, scene })),
  }).bodies.map((b) => [b.id, b]));
}

test('a body\'s offset: from its listed parent by the local scale, else from the barycentre', () => {
  const bodies = system([
    ['sun', 'star', null, { radius_km: 695700 }],
    ['earth', 'planet', 'sun', { radius_km: 6371 }],
    ['moon', 'moon', 'earth', { radius_km: 1737 }],
    ['cinder', 'moon', 'sun'],
    ['ghost', 'planet', 'earth'],
    ['hole', 'black_hole', null, { mass_kg: 1.98847e31 }],
    ['disc', 'planet', 'hole'],
    ['probe', 'moon', 'hole'],
  ]);
  const local = 4.2 * (1.7 + 1.3 * Math.log(61));
  const positions = new Map([
    ['sun', [0, 0, 0]], ['earth', [0, 0, 380 * Math.log(4.2)]], ['moon', [local * 0.6, 0, -local * 0.8]],
    ['cinder', [0, local, 0]], ['ghost', [local, 0, 0]], ['disc', [220, 0, 0]],
    ['probe', [4.2 * (1.7 + 1.3 * Math.log(1 + 1e6 / 29.5325008)), 0, 0]],
  ]);
  // The state without the parent: a planet around a planet is still scaled locally, from the origin.
  const withoutEarth = new Map([...positions].filter(([id]) => id !== 'earth'));
  const cases = [
    // id, positions, reference, distance in km
    ['earth', positions, 'sun', AU_KM],
    ['moon', positions, 'earth', 60 * 6371],
    ['moon', withoutEarth, null, 60 * 6371],
    // A moon of a star is measured against the star's radius; a planet of a star is not.
    ['cinder', positions, 'sun', 695700 * Math.expm1((local / 4.2 - 1.7) / 1.3)],
    ['ghost', positions, 'earth', 60 * 6371],
    ['disc', positions, null, orbitDistanceKm(220, 'astronomical')],
    // A black hole's radius from its mass: 10 solar masses.
    ['probe', positions, null, 1e6],
    ['sun', positions, null, 0],
  ];
  for (const [id, where, reference, km] of cases) {
    const offset = physicalOffset(id, where, bodies, 'astronomical');
    assert.equal(offset.reference, reference, id);
    const distance = Math.hypot(...offset.km);
    if (km === 0) assert.equal(distance, 0, id);
    else close(distance, km, 1e-9, id);
  }
  const moon = physicalOffset('moon', positions, bodies, 'astronomical').km;
  close(moon[0] / moon[2], -0.75, 1e-12, 'the direction stays');
  assert.equal(physicalOffset('hole', positions, bodies, 'astronomical'), null, 'not listed');
  assert.equal(physicalOffset('nobody', positions, bodies, 'astronomical'), null);
});

test('speed along the arc between two states, not the chord', () => {
  const r = 384400;
  const at = (angle) => [r * Math.cos(angle), 0, r * Math.sin(angle)];
  const cases = [
    // before, after, seconds, km/s (null: unknown)
    [at(0), at(1), 100, r / 100],
    [at(0.3), at(0.31), 10, (0.01 * r) / 10],
    [[1000, 0, 0], [1500, 0, 0], 50, 10],
    [[0, 0, 0], [0, 30, 40], 5, 10],
    [at(0), at(2.5), 100, null],
    [at(0), at(0.1), 0, null],
    [at(0), at(0.1), -3, null],
  ];
  for (const [before, after, seconds, expected] of cases) {
    const speed = speedKmS(before, after, seconds);
    if (expected === null) assert.equal(speed, null);
    else close(speed, expected, 1e-9, `${before} -> ${after}`);
  }
});

test('motion watch: the latest two states in time, for whichever body is asked about', () => {
  const bodies = system([['sun', 'star', null], ['earth', 'planet', 'sun', { radius_km: 6371 }]]);
  const state = (seconds, z, mode = 'astronomical') => ({
    scaleMode: mode, simulatedSeconds: seconds, positions: new Map([['sun', [0, 0, 0]], ['earth', [0, 0, z]]]),
  });
  const watch = new MotionWatch();
  assert.equal(watch.reading('earth', bodies), null);
  watch.record(state(0, 380 * Math.log(4.2)));
  assert.equal(watch.reading('earth', bodies).speedKmS, null, 'one state tells no speed');
  close(watch.reading('earth', bodies).distanceKm, AU_KM, 1e-12, 'distance');
  watch.record(state(1000, 380 * Math.log(1 + 3.2 * (AU_KM + 30000) / AU_KM)));
  close(watch.reading('earth', bodies).speedKmS, 30, 1e-6, 'outward at 30 km/s');
  // The same time again (a paused run re-sent) keeps the speed.
  watch.record(state(1000, 380 * Math.log(1 + 3.2 * (AU_KM + 30000) / AU_KM)));
  close(watch.reading('earth', bodies).speedKmS, 30, 1e-6, 'kept');
  assert.equal(watch.reading('sun', bodies).speedKmS, 0);
  // Another scale mode in between: the two states do not compare.
  watch.record(state(2000, 220, 'educational'));
  assert.equal(watch.reading('earth', bodies).speedKmS, null);
  watch.record({ ...state(3000, 220), simulatedSeconds: undefined });
  assert.equal(watch.reading('earth', bodies), null, 'a state without its time');
});

test('a run of the program: the Moon\'s distance and speed read back from its scene states match the engine\'s', async () => {
  const { readFileSync } = await import('node:fs');
  const { parseDocument } = await import('../js/json_text.js');
  const { interpretGravityState } = await import('../js/payload.js');
  const run = JSON.parse(readFileSync(new URL('./data/sun_earth_moon_run.json', import.meta.url), 'utf8'));
  const bodies = new Map(interpretPayload(parseDocument(run.payload)).bodies.map((b) => [b.id, b]));
  const watch = new MotionWatch();
  for (const line of run.states) watch.record(interpretGravityState(parseDocument(line)));
  // "Position: [x, y, z] km" of the window's diagnostics, numbers grouped with commas.
  const vector = (text) => text.slice(text.indexOf('[') + 1, text.indexOf(']')).split(', ').map((v) => Number(v.replaceAll(',', '')));
  const engine = run.body_blocks_after_second_state;
  const apart = (key) => Math.hypot(...vector(engine.moon[key]).map((v, i) => v - vector(engine.earth[key])[i]));
  const reading = watch.reading('moon', bodies);
  assert.equal(reading.reference, 'earth');
  close(reading.distanceKm, apart('position'), 1e-7, 'distance to the Earth');
  // The mean speed over the hour between the two states, against the engine's at its end.
  close(reading.speedKmS, apart('velocity'), 2e-3, 'speed relative to the Earth');
});
