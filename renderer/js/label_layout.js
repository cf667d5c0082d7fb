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

// Rings of places around a body: the first touches it; a star, planet or dwarf planet crowded
// out of it (an inner planet beside its star at a small scale) tries the next rings, each a
// label's height farther out. Moons keep to the first, so they never stray among other bodies.
const RINGS = 3;

// Boxes around the body to try, in order of preference: ring by ring, below, above, right,
// left, then the four corners.
function placesFor(c) {
  const w = c.width, h = LABEL_HEIGHT_PX;
  const rings = c.kind === 'moon' ? 1 : RINGS;
  const places = [];
  for (let ring = 0; ring < rings; ring += 1) {
    const r = c.radiusPx + GAP_PX + ring * h, d = r * Math.SQRT1_2;
    places.push(
      { x0: c.x - w / 2, y0: c.y + r },
      { x0: c.x - w / 2, y0: c.y - r - h },
      { x0: c.x + r, y0: c.y - h / 2 },
      { x0: c.x - r - w, y0: c.y - h / 2 },
      { x0: c.x + d, y0: c.y + d },
      { x0: c.x + d, y0: c.y - d - h },
      { x0: c.x - d - w, y0: c.y + d },
      { x0: c.x - d - w, y0: c.y - d - h },
    );
  }
  return places.map((p) => ({ ...p, x1: p.x0 + w, y1: p.y0 + h }));
}

function overlaps(a, b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

// candidates: [{ id, kind, size, x, y, radiusPx, width, parentGapPx }] of bodies visible on
// screen; `size` is the body's true radius. Returns Map id -> box { x0, y0, x1, y1 } of the
// labels to show.
export function layoutLabels(candidates, selectedId) {
  const order = [...candidates].sort((a, b) => (b.id === selectedId) - (a.id === selectedId)
    || rankOf(a.kind) - rankOf(b.kind)
    || (b.size || 0) - (a.size || 0)
    || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const taken = [];
  const placed = new Map();
  for (const c of order) {
    const selected = c.id === selectedId;
    if (!selected && c.kind === 'moon' && c.parentGapPx < HUDDLE_PX) continue;
    const places = placesFor(c);
    const free = selected ? places[0] : places.find((box) => !taken.some((t) => overlaps(box, t)));
    if (free) {
      placed.set(c.id, free);
      taken.push(free);
    }
  }
  return placed;
}
