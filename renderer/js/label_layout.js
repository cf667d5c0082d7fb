// Where the name labels go on screen, as plain arithmetic (no DOM). When labels collide the
// more important body keeps its label: the selected one first, then by rank (star > planet >
// dwarf planet > moon), then the larger body.

export const LABEL_RANK = { star: 0, black_hole: 0, planet: 1, dwarf_planet: 2, moon: 3 };
export const LABEL_HEIGHT_PX = 16;
const GAP_PX = 3;
// A moon this close to its planet's disc on screen waits for the camera to come nearer.
const HUDDLE_PX = 18;

function rankOf(kind) {
  return LABEL_RANK[kind] ?? LABEL_RANK.planet;
}

// Boxes beside the body to try, in order of preference: below, above, right, left, then the
// four corners.
function placesFor(c) {
  const w = c.width, h = LABEL_HEIGHT_PX, r = c.radiusPx + GAP_PX, d = r * Math.SQRT1_2;
  return [
    { x0: c.x - w / 2, y0: c.y + r },
    { x0: c.x - w / 2, y0: c.y - r - h },
    { x0: c.x + r, y0: c.y - h / 2 },
    { x0: c.x - r - w, y0: c.y - h / 2 },
    { x0: c.x + d, y0: c.y + d },
    { x0: c.x + d, y0: c.y - d - h },
    { x0: c.x - d - w, y0: c.y + d },
    { x0: c.x - d - w, y0: c.y - d - h },
  ].map((p) => ({ ...p, x1: p.x0 + w, y1: p.y0 + h }));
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

function cellIndex(px) {
  return Math.min(Math.max(Math.floor(px / CELL_PX), -LAST_CELL), LAST_CELL);
}

class TakenBoxes {
  constructor() {
    this.cells = new Map();
  }

  *cellsOf(box) {
    const i0 = cellIndex(box.x0), i1 = cellIndex(box.x1);
    const j0 = cellIndex(box.y0), j1 = cellIndex(box.y1);
    for (let i = i0; i <= i1; i += 1) for (let j = j0; j <= j1; j += 1) yield `${i},${j}`;
  }

  collides(box) {
    for (const key of this.cellsOf(box)) {
      if (this.cells.get(key)?.some((t) => overlaps(box, t))) return true;
    }
    return false;
  }

  add(box) {
    for (const key of this.cellsOf(box)) {
      const list = this.cells.get(key);
      if (list) list.push(box);
      else this.cells.set(key, [box]);
    }
  }
}

// candidates: [{ id, kind, size, x, y, radiusPx, width, parentGapPx }] of bodies visible on
// screen; `size` is the body's true radius. Returns Map id -> box { x0, y0, x1, y1 } of the
// labels to show.
export function layoutLabels(candidates, selectedId) {
  const order = [...candidates].sort((a, b) => (b.id === selectedId) - (a.id === selectedId)
    || rankOf(a.kind) - rankOf(b.kind)
    || (b.size || 0) - (a.size || 0)
    || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const taken = new TakenBoxes();
  const placed = new Map();
  for (const c of order) {
    const selected = c.id === selectedId;
    if (!selected && c.kind === 'moon' && c.parentGapPx < HUDDLE_PX) continue;
    const places = placesFor(c);
    const free = selected ? places[0] : places.find((box) => !taken.collides(box));
    if (free) {
      placed.set(c.id, free);
      taken.add(free);
    }
  }
  return placed;
}
