// Where the name labels go on screen, as plain arithmetic (no DOM). The selected body, stars
// and black holes are always labelled. The other bodies share a budget that grows with the
// view's area, so that a system of thousands reads like a map instead of a wall of text: the
// ones drawn larger on screen first (nearer ones, larger ones), then by rank (planet > dwarf
// planet > moon), then the larger body. When labels collide the one placed first keeps its
// place.

export const LABEL_RANK = { star: 0, black_hole: 0, planet: 1, dwarf_planet: 2, moon: 3 };
export const LABEL_HEIGHT_PX = 16;
const GAP_PX = 3;
// A moon this close to its planet's disc on screen waits for the camera to come nearer.
const HUDDLE_PX = 18;

function rankOf(kind) {
  return LABEL_RANK[kind] ?? LABEL_RANK.planet;
}

// One budgeted label for each this many square pixels of the view, and never fewer than
// MIN_BUDGET.
const AREA_PER_LABEL_PX2 = 32000;
const MIN_BUDGET = 8;

export function labelBudget(width, height) {
  const area = width * height;
  return Math.max(Number.isFinite(area) ? Math.floor(area / AREA_PER_LABEL_PX2) : 0, MIN_BUDGET);
}

function alwaysLabelled(c, selectedId) {
  return c.id === selectedId || rankOf(c.kind) === 0;
}

// Apparent size in quarter pixels: bodies held at the same least size on screen tie, whatever
// the rounding of their projection, and are then told apart by rank and true size.
function apparentSize(c) {
  return c.radiusPx >= 0 ? Math.min(Math.round(c.radiusPx * 4), Number.MAX_SAFE_INTEGER) : 0;
}

// Places in rings of eight around a body: the first ring touches it; a star, planet or dwarf
// planet crowded out of it (an inner planet beside its star at a small scale) tries the next
// rings, each a label's height farther out. Moons keep to the first, so they never stray among
// other bodies.
const PLACES_PER_RING = 8;
const RINGS = 3;

function placeCount(c) {
  return PLACES_PER_RING * (c.kind === 'moon' ? 1 : RINGS);
}

// Puts into `box` the k-th place to try for the label of `c`, in order of preference: ring by
// ring, below, above, right, left, then the four corners.
function placeBox(box, c, k) {
  const ring = Math.floor(k / PLACES_PER_RING);
  const w = c.width, h = LABEL_HEIGHT_PX, r = c.radiusPx + GAP_PX + ring * h, d = r * Math.SQRT1_2;
  const x = c.x, y = c.y;
  switch (k % PLACES_PER_RING) {
    case 0: box.x0 = x - w / 2; box.y0 = y + r; break;
    case 1: box.x0 = x - w / 2; box.y0 = y - r - h; break;
    case 2: box.x0 = x + r; box.y0 = y - h / 2; break;
    case 3: box.x0 = x - r - w; box.y0 = y - h / 2; break;
    case 4: box.x0 = x + d; box.y0 = y + d; break;
    case 5: box.x0 = x + d; box.y0 = y - d - h; break;
    case 6: box.x0 = x - d - w; box.y0 = y + d; break;
    default: box.x0 = x - d - w; box.y0 = y - d - h;
  }
  box.x1 = box.x0 + w;
  box.y1 = box.y0 + h;
}

function overlaps(a, b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

// The labels placed so far, filed by the screen cells they cover: a new box is checked only
// against its neighbours, so thousands of candidates stay cheap.
const CELL_PX = 64;
// Cells beyond this index (either way) are folded into the last one, so a box that reaches far
// off screen (a body right in front of the camera) covers a bounded number of cells; folding
// keeps every pair of overlapping boxes in a common cell.
const LAST_CELL = 64;
const ROW = 2 * LAST_CELL + 1;

function cellIndex(px) {
  return Math.min(Math.max(Math.floor(px / CELL_PX), -LAST_CELL), LAST_CELL) + LAST_CELL;
}

class TakenBoxes {
  constructor() {
    this.cells = new Map();
  }

  // Calls visit(list of the cell) for each cell the box covers until it answers true.
  someCell(box, visit) {
    const i0 = cellIndex(box.x0), i1 = cellIndex(box.x1), j0 = cellIndex(box.y0), j1 = cellIndex(box.y1);
    for (let i = i0; i <= i1; i += 1) {
      for (let j = j0; j <= j1; j += 1) {
        if (visit(i * ROW + j)) return true;
      }
    }
    return false;
  }

  collides(box) {
    return this.someCell(box, (key) => this.cells.get(key)?.some((t) => overlaps(box, t)) ?? false);
  }

  add(box) {
    this.someCell(box, (key) => {
      const list = this.cells.get(key);
      if (list) list.push(box);
      else this.cells.set(key, [box]);
      return false;
    });
  }
}

// candidates: [{ id, kind, size, x, y, radiusPx, width, parentGapPx }] of bodies visible on
// screen; `size` is the body's true radius. `budget`: how many labels besides the always
// labelled ones may show (see labelBudget). Returns Map id -> box { x0, y0, x1, y1 } of the
// labels to show.
export function layoutLabels(candidates, selectedId, budget = Infinity) {
  const order = candidates.filter((c) => c.id === selectedId || c.kind !== 'moon' || !(c.parentGapPx < HUDDLE_PX))
    .sort((a, b) => (b.id === selectedId) - (a.id === selectedId)
      || alwaysLabelled(b, selectedId) - alwaysLabelled(a, selectedId)
      || apparentSize(b) - apparentSize(a)
      || rankOf(a.kind) - rankOf(b.kind)
      || (b.size || 0) - (a.size || 0)
      || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const taken = new TakenBoxes();
  const placed = new Map();
  const box = { x0: 0, y0: 0, x1: 0, y1: 0 };
  let left = budget;
  for (const c of order) {
    const always = alwaysLabelled(c, selectedId);
    if (!always && left <= 0) break;
    const tries = c.id === selectedId ? 1 : placeCount(c);
    for (let k = 0; k < tries; k += 1) {
      placeBox(box, c, k);
      if (tries > 1 && taken.collides(box)) continue;
      const free = { ...box };
      placed.set(c.id, free);
      taken.add(free);
      if (!always) left -= 1;
      break;
    }
  }
  return placed;
}
