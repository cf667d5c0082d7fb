// Where a body's `appearance.texture` lives: a path relative to the project root (the folder
// above renderer/) with forward slashes, or an absolute path. Answers a URL text, or null for
// anything that is not a file path (a web address is never fetched).

const WINDOWS_DRIVE = /^[A-Za-z]:[\\/]/;
const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

function encodePath(path) {
  return path.split('/').map(encodeURIComponent).join('/');
}

export function textureUrl(path, pageUrl) {
  if (typeof path !== 'string') return null;
  const clean = path.trim();
  if (clean === '' || clean.includes('\0')) return null;
  if (WINDOWS_DRIVE.test(clean)) {
    const [drive, ...rest] = clean.replace(/\\/g, '/').split('/');
    return `file:///${drive}/${encodePath(rest.join('/'))}`;
  }
  if (clean.startsWith('/')) return `file://${encodePath(clean)}`;
  if (SCHEME.test(clean)) return null;
  return new URL(`../${encodePath(clean.replace(/\\/g, '/'))}`, pageUrl).href;
}
