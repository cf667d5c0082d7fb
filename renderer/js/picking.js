// Which body the user clicked, from the bodies' places on screen (CSS pixels). A click inside
// a drawn disc picks the nearest such body to the camera; else the disc whose edge is
// closest, within a small tolerance, so that bodies a few pixels wide stay easy to hit.

export const PICK_TOLERANCE_PX = 8;

// candidates: [{ id, x, y, radiusPx, depth }] of bodies in front of the camera.
export function pickAt(candidates, x, y, tolerancePx = PICK_TOLERANCE_PX) {
  let hit = null;
  let near = null;
  for (const c of candidates) {
    const gap = Math.hypot(c.x - x, c.y - y) - c.radiusPx;
    if (gap <= 0) {
      if (!hit || c.depth < hit.depth) hit = c;
    } else if (gap <= tolerancePx && (!near || gap < near.gap)) {
      near = { id: c.id, gap };
    }
  }
  return hit ? hit.id : near ? near.id : null;
}

// A press and release close together in place and time is a click, not a drag of the view.
export function isClick(down, up) {
  return Math.hypot(up.x - down.x, up.y - down.y) <= 5 && up.time - down.time <= 600;
}
