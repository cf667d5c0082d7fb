// A body's distance to its parent and its speed during a gravity run, in kilometres and
// km/s, read back from the gravity scene states the page receives. A state holds scene
// offsets whose direction is the physical one and whose length went through the program's
// distance scale; that scale rises strictly with distance (beyond a floor near the parent), so
// the length can be turned back into kilometres here, and no physical figures need to cross
// the channel.

const AU_KM = 149597870.7;
const TRUE_SCALE_KM_PER_UNIT = 250000;
// Local orbits: scene distance = parent's scene radius × max(A + B ln(1 + ratio), 2.4), with
// ratio = distance / parent's radius, at least 1.
const LOCAL_SCALE = {
  educational: { a: 1.4, b: 1.15 },
  compact: { a: 1.25, b: 0.95 },
  true_scale: { a: 1.5, b: 1.35 },
  astronomical: { a: 1.7, b: 1.3 },
};
const LOCAL_FLOOR = 2.4;
// A local scene distance this close to its floor stands for any distance below it.
const FLOOR_TOLERANCE = 1e-9;
const PARENT_SCALED = new Set(['moon', 'planet', 'dwarf_planet']);

// Kilometres of a scene distance around a star or the system centre.
export function orbitDistanceKm(scene, mode) {
  if (mode === 'true_scale') return scene * TRUE_SCALE_KM_PER_UNIT;
  if (!(scene > 0)) return 0;
  if (mode === 'educational') return (scene / 220) ** 2 * AU_KM;
  if (mode === 'compact') return (Math.expm1(scene / 300) / 2) * AU_KM;
  return (Math.expm1(scene / 380) / 3.2) * AU_KM;
}

// Kilometres of a scene distance around a parent body, or null where the scale cannot tell:
// a parent without a positive radius (every local distance is 0 then), or a distance on the
// floor of the scale.
export function localDistanceKm(scene, parentRadiusKm, parentSceneRadius, mode) {
  if (!(parentRadiusKm > 0) || !(parentSceneRadius > 0)) return null;
  const { a, b } = LOCAL_SCALE[mode] ?? LOCAL_SCALE.astronomical;
  const multiplier = scene / parentSceneRadius;
  const lowest = Math.max(a + b * Math.LN2, LOCAL_FLOOR);
  if (!(multiplier > lowest * (1 + FLOOR_TOLERANCE))) return null;
  return Math.expm1((multiplier - a) / b) * parentRadiusKm;
}

function parentScaled(body, parent) {
  return parent !== undefined && (body.type === 'moon' || PARENT_SCALED.has(parent.type));
}

// The physical offset of a listed body in km: from its parent when the parent is listed in the
// same state (`reference` is the parent's id), else from the barycentre (`reference` null).
// Null when the body is not listed or its distance cannot be told.
// bodies: Map id -> body of interpretPayload (type, declaredParent, radius, referenceRadiusKm); positions: the state's Map id -> [x, y, z].
export function physicalOffset(id, positions, bodies, mode) {
  const body = bodies.get(id);
  const p = positions.get(id);
  if (!body || !p) return null;
  const declared = body.declaredParent;
  const reference = declared !== '' && positions.has(declared) ? declared : null;
  const parent = declared !== '' ? bodies.get(declared) : undefined;
  const scene = Math.hypot(p[0], p[1], p[2]);
  const local = parentScaled(body, parent);
  if (scene === 0 && !local) return { reference, km: [0, 0, 0] };
  const km = local ? localDistanceKm(scene, parent.referenceRadiusKm, parent.radius, mode) : orbitDistanceKm(scene, mode);
  if (km === null) return null;
  const f = km / scene;
  return { reference, km: [p[0] * f, p[1] * f, p[2] * f] };
}

// Beyond this turn between two states the path between them is not known well enough.
const MAX_TURN_RAD = 2;

// Mean speed in km/s between two offsets from the same reference, taken `seconds` apart, along
// the arc they span (radial and sideways motion), not the chord: a moon that turns a good part
// of its orbit between two states is not made slower. Null when the turn is too large to tell.
export function speedKmS(before, after, seconds) {
  if (!(seconds > 0)) return null;
  const [a, b] = [before, after];
  const ra = Math.hypot(a[0], a[1], a[2]);
  const rb = Math.hypot(b[0], b[1], b[2]);
  const cross = Math.hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
  const turn = Math.atan2(cross, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
  if (turn > MAX_TURN_RAD) return null;
  const path = ra > 0 && rb > 0 ? Math.hypot(rb - ra, ((ra + rb) / 2) * turn)
    : Math.hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  return path / seconds;
}

// The last two gravity states, for any body's distance and speed (the selection may change
// while a run is paused).
export class MotionWatch {
  constructor() {
    this.clear();
  }

  clear() {
    this.latest = null;
    this.previous = null;
  }

  // state: of interpretGravityState.
  record(state) {
    if (!Number.isFinite(state.simulatedSeconds)) {
      this.clear();
      return;
    }
    // A state sent again for the same time (a pause, a change of scale) keeps the one before.
    if (this.latest?.simulatedSeconds !== state.simulatedSeconds) this.previous = this.latest;
    this.latest = state;
  }

  // { reference, distanceKm, speedKmS (null when unknown) } of body `id` in the latest state,
  // or null when it is not listed there or its distance cannot be told.
  reading(id, bodies) {
    const offsetIn = (state) => (state ? physicalOffset(id, state.positions, bodies, state.scaleMode) : null);
    const now = offsetIn(this.latest);
    if (!now) return null;
    const before = offsetIn(this.previous);
    const comparable = before && before.reference === now.reference && this.previous.scaleMode === this.latest.scaleMode;
    return {
      reference: now.reference,
      distanceKm: Math.hypot(now.km[0], now.km[1], now.km[2]),
      speedKmS: comparable
        ? speedKmS(before.km, now.km, this.latest.simulatedSeconds - this.previous.simulatedSeconds) : null,
    };
  }
}
