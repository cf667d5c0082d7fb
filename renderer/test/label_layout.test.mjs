import { test } from 'node:test';
import assert from 'node:assert/strict';
import { layoutLabels, LABEL_HEIGHT_PX } from '../js/label_layout.js';

function body(id, kind, x, y, extra = {}) {
  return { id, kind, size: 1, x, y, radiusPx: 4, width: 60, parentGapPx: Infinity, ...extra };
}

function overlaps(a, b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

test('labels in a crowd: the higher rank, then the larger body, keeps its label; no two overlap', () => {
  // Two bodies on one spot: only one label fits in any of the four places around them.
  const cases = [
    { what: 'star over planet', a: body('sun', 'star', 100, 100), b: body('mercury', 'planet', 100, 100), keeps: 'sun' },
    { what: 'planet over dwarf planet', a: body('ceres', 'dwarf_planet', 100, 100), b: body('mars', 'planet', 100, 100), keeps: 'mars' },
    { what: 'dwarf planet over moon', a: body('luna', 'moon', 100, 100), b: body('pluto', 'dwarf_planet', 100, 100), keeps: 'pluto' },
    { what: 'black hole over planet', a: body('p', 'planet', 100, 100), b: body('bh', 'black_hole', 100, 100), keeps: 'bh' },
    { what: 'same rank: the larger', a: body('mars', 'planet', 100, 100, { size: 3390 }), b: body('saturn', 'planet', 100, 100, { size: 58232 }), keeps: 'saturn' },
  ];
  for (const c of cases) {
    // Fill the other three places so that the pair competes for one place.
    const walls = [body('w1', 'star', 100, 100 - 24, { radiusPx: 0, width: 400 }),
      body('w2', 'star', 100 + 240, 100, { radiusPx: 0, width: 400 }),
      body('w3', 'star', 100 - 240, 100, { radiusPx: 0, width: 400 })];
    for (const order of [[c.a, c.b], [c.b, c.a]]) {
      const placed = layoutLabels([...walls, ...order], null);
      const pair = [c.a.id, c.b.id].filter((id) => placed.has(id));
      assert.deepEqual(pair, [c.keeps], c.what);
      const boxes = [...placed.values()];
      boxes.forEach((box, i) => boxes.slice(i + 1).forEach((other) => assert.ok(!overlaps(box, other), c.what)));
    }
  }
});

test('labels: a planet beside its star gets a label in another place, below first', () => {
  const sun = body('sun', 'star', 200, 200, { radiusPx: 12 });
  const mercury = body('mercury', 'planet', 214, 200, { radiusPx: 2, parentGapPx: 2 });
  const alone = layoutLabels([mercury], null);
  assert.equal(alone.get('mercury').y0, 200 + 2 + 3, 'below the body when the place is free');
  const placed = layoutLabels([sun, mercury], null);
  assert.ok(placed.has('sun') && placed.has('mercury'));
  assert.ok(!overlaps(placed.get('sun'), placed.get('mercury')));
  assert.equal(placed.get('mercury').y1, 200 - 2 - 3, 'above it, as below is the star\'s');
  assert.equal(placed.get('mercury').y1 - placed.get('mercury').y0, LABEL_HEIGHT_PX);
});

test('labels: a moon huddled against its planet waits; the selected body always shows', () => {
  const saturn = body('saturn', 'planet', 300, 300);
  const titan = body('titan', 'moon', 305, 300, { parentGapPx: 5 });
  assert.deepEqual([...layoutLabels([saturn, titan], null).keys()], ['saturn']);
  const selected = layoutLabels([saturn, titan], 'titan');
  assert.deepEqual([...selected.keys()], ['titan', 'saturn'], 'the selection first, then who fits');
  assert.deepEqual([...layoutLabels([], null).keys()], []);
});
