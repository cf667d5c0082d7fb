// The points of a gravity trail between two states. States come about 30 times a real second;
// a moon may turn a good part of its orbit between two of them, and straight lines between the
// places would draw a zig-zag polygon instead of its path. Each offset from the body's parent
// (or from the origin) is turned along its arc in between, at most MAX_TURN_PER_POINT_RAD a
// point, and the parents' own arcs are added, so a moon's trail curls around its planet's
// path as the moon does. A path that turns too far between two states to be told is not drawn:
// its trail starts again.

const MAX_TURN_PER_POINT_RAD = 0.1;
const MAX_POINTS_PER_STATE = 24;

function length(v) {
  return Math.hypot(v[0], v[1], v[2]);
}

// The angle between two offsets, in radians (0 when either is zero).
export function turnBetween(a, b) {
  const cross = length([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]);
  return Math.atan2(cross, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

// The offset at fraction f (0..1) of the way from a to b: the direction turned along the
// great circle, the length in between. Offsets at a turn of almost half a circle, or of zero
// length, are taken in a straight line.
export function arcPoint(a, b, f) {
  const la = length(a);
  const lb = length(b);
  const turn = turnBetween(a, b);
  const sin = Math.sin(turn);
  if (!(la > 0) || !(lb > 0) || !(sin > 1e-9)) {
    return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f];
  }
  const wa = Math.sin((1 - f) * turn) / sin / la;
  const wb = Math.sin(f * turn) / sin / lb;
  const r = la + (lb - la) * f;
  return [0, 1, 2].map((i) => (a[i] * wa + b[i] * wb) * r);
}

// Points along a body's path from the previous state to the new one, the new place last.
//   id: the body; place: its new world place [x, y, z];
//   referenceOf(id): the listed parent its offset is from, or null (the origin);
//   before, after: Map id -> offset of the previous and the new state.
// Answers [place] when nothing is known of the way (the body, or a parent, was not listed
// before), and null when the way turns too far to be told.
export function pathPoints(id, place, referenceOf, before, after) {
  const chain = [];
  const seen = new Set();
  for (let at = id; at !== null && !seen.has(at) && after.has(at); at = referenceOf(at)) {
    seen.add(at);
    if (before.has(at)) chain.push([before.get(at), after.get(at)]);
  }
  const turn = chain.reduce((most, [a, b]) => Math.max(most, turnBetween(a, b)), 0);
  // (A turn of exactly so many steps, give or take rounding, needs no point more.)
  const count = Math.max(Math.ceil(turn / MAX_TURN_PER_POINT_RAD - 1e-9), 1);
  if (count > MAX_POINTS_PER_STATE) return null;
  const points = [];
  for (let k = 1; k < count; k += 1) {
    const p = [...place];
    // Each level of the chain, back along its arc from where it has arrived.
    for (const [a, b] of chain) {
      const q = arcPoint(a, b, k / count);
      for (let i = 0; i < 3; i += 1) p[i] += q[i] - b[i];
    }
    points.push(p);
  }
  points.push(place);
  return points;
}
