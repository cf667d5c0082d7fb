// What an edit changed between two render payloads of one system, so that the view rebuilds
// only the bodies concerned. Answers null when only a full build gives the right picture:
// something beyond the bodies changed, a light source came, went or changed (every lit
// material depends on the lights), the spheres' level of detail for the number of bodies
// changed, or a particle field depends on a changed body (its parent's mass and pole, or the
// mass at the centre). Many changes at once also get a full build, which shows its progress.

// A body that lights the others: a star, or a black hole with its glowing disk.
export function emitsLight(body) {
  return body.kind === 'star' || (body.kind === 'black_hole' && Boolean(body.blackHole?.disk));
}

function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// before, after: interpreted payloads (see payload.js); detailLimit: the body count above
// which spheres get fewer triangles. Answers { removed: [id], changed: [body], added: [body] }
// (bodies as in `after`), or null.
export function diffBodies(before, after, detailLimit) {
  if (!before || !after || before.scaleMode !== after.scaleMode || !same(before.populations, after.populations)
    || !same(before.deepSpace, after.deepSpace)) return null;
  if ((before.bodies.length > detailLimit) !== (after.bodies.length > detailLimit)) return null;
  const old = new Map(before.bodies.map((b) => [b.id, b]));
  const next = new Map(after.bodies.map((b) => [b.id, b]));
  const removed = before.bodies.filter((b) => !next.has(b.id)).map((b) => b.id);
  const added = after.bodies.filter((b) => !old.has(b.id));
  const changed = after.bodies.filter((b) => old.has(b.id) && !same(old.get(b.id), b));
  const touched = [...removed.map((id) => old.get(id)), ...added, ...changed, ...changed.map((b) => old.get(b.id))];
  if (touched.length === 0) return { removed, changed, added };
  if (removed.length + changed.length + added.length > Math.max(8, after.bodies.length / 4)) return null;
  if (touched.some(emitsLight)) return null;
  const touchedIds = new Set(touched.map((b) => b.id));
  const rootTouched = touched.some((b) => b.parentId === null);
  const fieldDepends = (pop) => (pop.parentId === null ? rootTouched : touchedIds.has(pop.parentId));
  if (after.populations.some(fieldDepends)) return null;
  return { removed, changed, added };
}
