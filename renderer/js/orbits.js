// Kepler orbits of the designed system, in scene units and days.
// Orbital-element frame: reference plane X-Y, pole +Z. A vector (X, Y, Z) of that frame is
// drawn at (X, Z, -Y), the gravity engine's axes, so designed orbits and gravity positions agree.

import { has, numberValue, clamp } from './fields.js';

const TWO_PI = 2 * Math.PI;
const DEG = Math.PI / 180;
export const MAX_DRAWN_ECCENTRICITY = 0.99;

export function elementFrameToScene(x, y, z) {
  return [x, z, -y];
}

// Unit vectors of the orbit plane in scene axes: P towards periapsis, Q 90 degrees ahead in the
// direction of motion, N the orbit's pole. R = R3(node) R1(inclination) R3(periapsis).
export function orbitBasis(inclinationRad, nodeRad, periapsisRad) {
  const cO = Math.cos(nodeRad), sO = Math.sin(nodeRad);
  const ci = Math.cos(inclinationRad), si = Math.sin(inclinationRad);
  const cw = Math.cos(periapsisRad), sw = Math.sin(periapsisRad);
  const p = elementFrameToScene(cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si);
  const q = elementFrameToScene(-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si);
  const n = elementFrameToScene(sO * si, -cO * si, ci);
  return { p, q, n };
}

export function solveKepler(meanAnomaly, e) {
  let m = meanAnomaly % TWO_PI;
  if (m > Math.PI) m -= TWO_PI;
  if (m < -Math.PI) m += TWO_PI;
  if (e === 0) return m;
  let E = e > 0.8 ? Math.PI * Math.sign(m || 1) : m;
  for (let k = 0; k < 60; k += 1) {
    const step = (E - e * Math.sin(E) - m) / (1 - e * Math.cos(E));
    E -= step;
    if (Math.abs(step) < 1e-14) break;
  }
  return E;
}

export function trueToMeanAnomaly(nu, e) {
  const E = 2 * Math.atan2(Math.sqrt(1 - e) * Math.sin(nu / 2), Math.sqrt(1 + e) * Math.cos(nu / 2));
  return E - e * Math.sin(E);
}

export function eccentricToTrueAnomaly(E, e) {
  return 2 * Math.atan2(Math.sqrt(1 + e) * Math.sin(E / 2), Math.sqrt(1 - e) * Math.cos(E / 2));
}

function angle(orbit, key) {
  return has(orbit, key) ? numberValue(orbit[key]) : 0;
}

// The designed orbit of a record: semi-major axis from the payload's scene.orbit_radius, the
// other elements from the record's orbit section. Answers null when a value needed to place the
// body is not finite; `eccentricityClamped` tells that e was outside what can be drawn.
// A true anomaly wins over a mean anomaly; period_days 0, absent or not finite keeps the body
// still, a negative period runs the orbit backwards.
export function designedElements(orbit, orbitRadius) {
  const a = numberValue(orbitRadius);
  const rawE = has(orbit, 'eccentricity') ? numberValue(orbit.eccentricity) : 0;
  const inclination = angle(orbit, 'inclination_deg');
  const node = angle(orbit, 'longitude_ascending_node_deg');
  const periapsis = angle(orbit, 'argument_periapsis_deg');
  const anomalyKey = has(orbit, 'true_anomaly_deg') ? 'true_anomaly_deg' : 'mean_anomaly_deg';
  const anomaly = angle(orbit, anomalyKey);
  const values = [a, rawE, inclination, node, periapsis, anomaly];
  if (!values.every((v) => v === undefined || Number.isFinite(v))) return null;
  if (!Number.isFinite(a)) return null;
  const e = clamp(rawE ?? 0, 0, MAX_DRAWN_ECCENTRICITY);
  const period = has(orbit, 'period_days') ? numberValue(orbit.period_days) : 0;
  const anomalyRad = (anomaly ?? 0) * DEG;
  return {
    a: Math.max(a, 0),
    e,
    eccentricityClamped: e !== (rawE ?? 0),
    periodDays: Number.isFinite(period) ? period : 0,
    meanAnomalyAtStart: anomalyKey === 'true_anomaly_deg' ? trueToMeanAnomaly(anomalyRad, e) : anomalyRad,
    basis: orbitBasis((inclination ?? 0) * DEG, (node ?? 0) * DEG, (periapsis ?? 0) * DEG),
  };
}

function pointAtEccentricAnomaly(el, E) {
  const x = el.a * (Math.cos(E) - el.e);
  const y = el.a * Math.sqrt(1 - el.e * el.e) * Math.sin(E);
  const { p, q } = el.basis;
  return [x * p[0] + y * q[0], x * p[1] + y * q[1], x * p[2] + y * q[2]];
}

// Offset from the parent, in scene units, after `days` of simulated time.
export function orbitPosition(el, days) {
  let meanAnomaly = el.meanAnomalyAtStart;
  if (el.periodDays !== 0 && Number.isFinite(days)) {
    const turns = days / el.periodDays;
    meanAnomaly += TWO_PI * (turns - Math.trunc(turns));
  }
  return pointAtEccentricAnomaly(el, solveKepler(meanAnomaly, el.e));
}

// Cosines and sines of `segments` angles evenly around the circle, shared by every orbit drawn
// with that many points.
const unitCircles = new Map();

function unitCircle(segments) {
  let circle = unitCircles.get(segments);
  if (!circle) {
    circle = { cos: new Float64Array(segments), sin: new Float64Array(segments) };
    for (let k = 0; k < segments; k += 1) {
      circle.cos[k] = Math.cos((TWO_PI * k) / segments);
      circle.sin[k] = Math.sin((TWO_PI * k) / segments);
    }
    unitCircles.set(segments, circle);
  }
  return circle;
}

// The closed ellipse as a flat list x, y, z, ...; samples even in eccentric anomaly. Written
// into `out` from index `offset` (a new array by default): thousands of orbits are laid out
// in one buffer without a list of points each. With `step`, only every step-th point is
// written, in its place.
export function orbitPath(el, segments = 256, out = new Float64Array(segments * 3), offset = 0, step = 1) {
  const { cos, sin } = unitCircle(segments);
  const { p, q } = el.basis;
  const semiMinor = el.a * Math.sqrt(1 - el.e * el.e);
  for (let k = 0, o = offset; k < segments; k += step, o += 3 * step) {
    const x = el.a * (cos[k] - el.e);
    const y = semiMinor * sin[k];
    out[o] = x * p[0] + y * q[0];
    out[o + 1] = x * p[1] + y * q[1];
    out[o + 2] = x * p[2] + y * q[2];
  }
  return out;
}
