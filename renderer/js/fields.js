// Readers for values of a document that may be missing, of the wrong kind, or not finite.
// Every reader answers a sound value; none throws.

const DECIMAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;

export function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function section(record, key) {
  const value = isObject(record) ? record[key] : undefined;
  return isObject(value) ? value : {};
}

export function has(record, key) {
  return isObject(record) && Object.prototype.hasOwnProperty.call(record, key) && record[key] !== null
    && record[key] !== undefined;
}

// A number, or a text that holds a decimal number; anything else is undefined. Non-finite
// numbers are returned as they are so that callers can tell "absent" from "not drawable".
export function numberValue(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && DECIMAL.test(value)) return Number(value);
  return undefined;
}

export function readNumber(record, key, fallback) {
  const value = has(record, key) ? numberValue(record[key]) : undefined;
  return value === undefined ? fallback : value;
}

export function readFinite(record, key, fallback) {
  const value = readNumber(record, key, fallback);
  return Number.isFinite(value) ? value : fallback;
}

export function readText(record, key, fallback = '') {
  const value = isObject(record) ? record[key] : undefined;
  return typeof value === 'string' ? value : fallback;
}

export function readBool(record, key, fallback) {
  const value = isObject(record) ? record[key] : undefined;
  return typeof value === 'boolean' ? value : fallback;
}

// A flag section such as {"enabled": true}: absent means the given default.
export function enabled(record, key, fallback) {
  const value = isObject(record) ? record[key] : undefined;
  if (typeof value === 'boolean') return value;
  if (!isObject(value)) return fallback;
  return readBool(value, 'enabled', true);
}

export function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// A colour as "#rgb", "#rrggbb", or [r, g, b] with channels 0..1 (or 0..255 when any channel
// exceeds 1). Anything else is undefined.
export function colorValue(value) {
  if (typeof value === 'string') {
    const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(value.trim());
    if (!hex) return undefined;
    let digits = hex[1];
    if (digits.length === 3) digits = digits.replace(/./g, (d) => d + d);
    const n = parseInt(digits, 16);
    return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
  }
  if (Array.isArray(value) && value.length >= 3) {
    const channels = value.slice(0, 3).map(numberValue);
    if (!channels.every(Number.isFinite)) return undefined;
    const scale = channels.some((c) => c > 1) ? 255 : 1;
    return channels.map((c) => clamp(c / scale, 0, 1));
  }
  return undefined;
}
