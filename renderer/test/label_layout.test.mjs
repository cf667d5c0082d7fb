import { test } from 'node:test';
import assert from 'node:assert/strict';
import { layoutLabels, labelBudget, LABEL_HEIGHT_PX } from '../js/label_layout.js';

function body(id, kind, x, y, extra = {}) {
  return { id, kind, size: 1, x, y, radiusPx: 4, width: 60, parentGapPx: Infinity, ...extra };
}

function overlaps(a, b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

test('labels in a crowd: the higher rank, then the larger body, keeps its label; no two overlap', () => {
  // Bodies drawn on one spot (a disc 40 pixels in radius), listed in the order they must win
  // in; only some labels fit around it.
  const ranked = [
    body('sgr', 'black_hole', 100, 100, { radiusPx: 40, size: 1 }),
    body('sun', 'star', 100, 100, { radiusPx: 40, size: 1 }),
    body('saturn', 'planet', 100, 100, { radiusPx: 40, size: 58232 }),
    body('mars', 'planet', 100, 100, { radiusPx: 40, size: 3390 }),
    body('pluto', 'dwarf_planet', 100, 100, { radiusPx: 40, size: 1188 }),
    body('ceres', 'dwarf_planet', 100, 100, { radiusPx: 40, size: 470 }),
    body('titan', 'moon', 100, 100, { radiusPx: 40, size: 2575 }),
    body('luna', 'moon', 100, 100, { radiusPx: 40, size: 1737 }),
    body('phobos', 'moon', 100, 100, { radiusPx: 40, size: 11 }),
  ];
  // The order of the list does not matter: forwards, backwards and shuffled.
  for (const list of [ranked, [...ranked].reverse(), [5, 2, 8, 0, 3, 7, 1, 6, 4].map((i) => ranked[i])]) {
    const placed = layoutLabels(list, null);
    const shown = ranked.map((b) => b.id).filter((id) => placed.has(id));
    assert.ok(shown.length >= 4 && shown.length < ranked.length, `${shown.length} labels fit`);
    assert.deepEqual(shown, ranked.slice(0, shown.length).map((b) => b.id), 'the first ones by rank and size');
    const boxes = [...placed.values()];
    boxes.forEach((box, i) => boxes.slice(i + 1).forEach((other) => assert.ok(!overlaps(box, other))));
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

test('labels: a planet crowded out of the places beside it goes a ring farther out; a moon does not', () => {
  // Two stars on one spot take the places below and above it, which leaves no room beside it
  // for a label this wide.
  const stars = [body('star0', 'star', 400, 400), body('star1', 'star', 400, 400)];
  const planet = body('mars', 'planet', 400, 400);
  const moon = body('phobos', 'moon', 400, 400);
  const placed = layoutLabels([...stars, planet, moon], null);
  assert.ok(stars.every((s) => placed.has(s.id)));
  assert.ok(!placed.has('phobos'), 'a moon stays beside its body or goes unlabelled');
  const box = placed.get('mars');
  assert.ok(box, 'the planet is labelled');
  // Below the body, one label height beyond the first ring.
  assert.equal(box.y0, 400 + 4 + 3 + LABEL_HEIGHT_PX);
  [...placed.values()].forEach((a, i, all) => all.slice(i + 1).forEach((b) => assert.ok(!overlaps(a, b))));
});

// The layout as a plain scan of every placed box: what the faster filing must agree with.
function referenceLayout(candidates, selectedId, budget) {
  const rank = { star: 0, black_hole: 0, planet: 1, dwarf_planet: 2, moon: 3 };
  const always = (c) => c.id === selectedId || rank[c.kind] === 0;
  const apparent = (c) => Math.min(Math.round(c.radiusPx * 4), Number.MAX_SAFE_INTEGER);
  const order = [...candidates].sort((a, b) => (b.id === selectedId) - (a.id === selectedId)
    || always(b) - always(a) || apparent(b) - apparent(a)
    || rank[a.kind] - rank[b.kind] || (b.size || 0) - (a.size || 0) || (a.id < b.id ? -1 : 1));
  const taken = [];
  const placed = new Map();
  let left = budget;
  for (const c of order) {
    if (c.id !== selectedId && c.kind === 'moon' && c.parentGapPx < 18) continue;
    if (!always(c) && left === 0) continue;
    const w = c.width, h = LABEL_HEIGHT_PX;
    const places = [];
    for (let ring = 0; ring < (c.kind === 'moon' ? 1 : 3); ring += 1) {
      const r = c.radiusPx + 3 + ring * h, d = r * Math.SQRT1_2;
      places.push(...[[c.x - w / 2, c.y + r], [c.x - w / 2, c.y - r - h], [c.x + r, c.y - h / 2],
        [c.x - r - w, c.y - h / 2], [c.x + d, c.y + d], [c.x + d, c.y - d - h], [c.x - d - w, c.y + d],
        [c.x - d - w, c.y - d - h]].map(([x0, y0]) => ({ x0, y0, x1: x0 + w, y1: y0 + h })));
    }
    const free = c.id === selectedId ? places[0] : places.find((box) => !taken.some((t) => overlaps(box, t)));
    if (free) {
      placed.set(c.id, free);
      taken.push(free);
      if (!always(c)) left -= 1;
    }
  }
  return placed;
}

test('labels among thousands of bodies, some reaching far off screen, are placed as by a plain scan', () => {
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const kinds = ['star', 'planet', 'dwarf_planet', 'moon'];
  const crowd = Array.from({ length: 2000 }, (_, k) => body(`b${k}`, kinds[k % 4], random() * 1600 - 100,
    random() * 1000 - 100, { size: Math.floor(random() * 50), width: 20 + random() * 80, radiusPx: random() * 10,
      parentGapPx: random() * 60 }));
  crowd.push(body('huge', 'planet', 800, 500, { radiusPx: 1e7, size: 1e9 }));
  crowd.push(body('endless', 'planet', 400, 300, { radiusPx: Infinity, size: 1e8 }));
  for (const selected of [null, 'b17']) {
    const placed = layoutLabels(crowd, selected);
    assert.deepEqual(placed, referenceLayout(crowd, selected, Infinity));
    assert.ok(placed.size > 200, `${placed.size} labels placed`);
    const budget = labelBudget(1600, 1000);
    assert.deepEqual(layoutLabels(crowd, selected, budget), referenceLayout(crowd, selected, budget));
  }
});

test('label budget: stars and the selected body always, then as many others as the view has room for, larger on screen first', () => {
  // Planets on a grid far enough apart that no two labels collide: only the budget decides.
  const planets = Array.from({ length: 400 }, (_, k) => body(`p${k}`, k % 3 ? 'planet' : 'dwarf_planet',
    (k % 20) * 100, Math.floor(k / 20) * 60, { radiusPx: 1.75 + (k % 7) * 0.5, size: (k * 37) % 101 }));
  const stars = [body('sun', 'star', 2050, 50, { radiusPx: 1 }), body('hole', 'black_hole', 2050, 450, { radiusPx: 1 })];
  // A moon beside its planet, shown only when selected.
  const moon = body('luna', 'moon', 2050, 950, { parentGapPx: 2 });
  const crowd = [...planets, ...stars, moon];
  const byImportance = [...planets].sort((a, b) => b.radiusPx - a.radiusPx
    || (a.kind === 'planet' ? 0 : 1) - (b.kind === 'planet' ? 0 : 1) || b.size - a.size);
  for (const [width, height, selected] of [[1600, 1000, null], [900, 600, 'luna'], [1600, 1000, 'p399'], [0, 0, null]]) {
    const budget = labelBudget(width, height);
    const placed = layoutLabels(crowd, selected, budget);
    const always = ['sun', 'hole', ...(selected ? [selected] : [])];
    for (const id of always) assert.ok(placed.has(id), `${id} is labelled`);
    const others = [...placed.keys()].filter((id) => !always.includes(id));
    assert.equal(others.length, budget, `${width}x${height}`);
    const expected = byImportance.filter((p) => p.id !== selected).slice(0, budget).map((p) => p.id);
    assert.deepEqual(new Set(others), new Set(expected));
  }
  assert.ok(labelBudget(1600, 1000) < 60 && labelBudget(1600, 1000) > labelBudget(900, 600));
  assert.ok(labelBudget(0, 0) > 0 && labelBudget(NaN, 1) === labelBudget(0, 0));
});

test('labels: a body held at the least size on screen ties with its kind, whatever the rounding', () => {
  // Projection noise of a pixel's fraction must not put a small planet before a large one.
  const big = body('big', 'planet', 0, 0, { radiusPx: 1.7499999999, size: 70000 });
  const small = body('small', 'planet', 500, 0, { radiusPx: 1.7500000001, size: 2000 });
  const near = body('near', 'moon', 900, 0, { radiusPx: 9, size: 100 });
  assert.deepEqual([...layoutLabels([small, big, near], null, 2).keys()], ['near', 'big']);
});
