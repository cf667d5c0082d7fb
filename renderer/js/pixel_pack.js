// Packing an exported frame for the program: the WebGL pixels (rows bottom first, as
// readPixels gives them) with the overlay's pixels (rows top first, straight alpha) laid over
// them, into rows top first; and base64 text of the bytes, which the web channel can carry.
// Plain arithmetic on byte arrays, so that every run gives the same bytes.

// scene: width*height*4 bytes, bottom row first; overlay: width*height*4 bytes, top row first.
// Returns width*height*channels bytes, top row first: RGB (channels 3) or RGBA with opaque
// alpha (channels 4).
export function composeFrame(scene, overlay, width, height, channels) {
  const out = new Uint8Array(width * height * channels);
  for (let y = 0; y < height; y += 1) {
    const sceneRow = (height - 1 - y) * width * 4;
    const topRow = y * width * 4;
    let o = y * width * channels;
    for (let x = 0; x < width; x += 1, o += channels) {
      const s = sceneRow + x * 4;
      const t = topRow + x * 4;
      const a = overlay[t + 3];
      if (a === 0) {
        out[o] = scene[s];
        out[o + 1] = scene[s + 1];
        out[o + 2] = scene[s + 2];
      } else {
        const b = 255 - a;
        out[o] = (scene[s] * b + overlay[t] * a + 127) / 255 | 0;
        out[o + 1] = (scene[s + 1] * b + overlay[t + 1] * a + 127) / 255 | 0;
        out[o + 2] = (scene[s + 2] * b + overlay[t + 2] * a + 127) / 255 | 0;
      }
      if (channels === 4) out[o + 3] = 255;
    }
  }
  return out;
}

const ALPHABET = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const PAD = 61; // '='

// Base64 of `bytes`: written as ASCII into a byte array and decoded once, which is many times
// quicker for frames of megabytes than building the text piece by piece.
export function base64Of(bytes) {
  const whole = bytes.length - (bytes.length % 3);
  const text = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let o = 0;
  for (let i = 0; i < whole; i += 3, o += 4) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text[o] = ALPHABET[n >> 18];
    text[o + 1] = ALPHABET[(n >> 12) & 63];
    text[o + 2] = ALPHABET[(n >> 6) & 63];
    text[o + 3] = ALPHABET[n & 63];
  }
  const rest = bytes.length - whole;
  if (rest > 0) {
    const n = (bytes[whole] << 16) | (rest === 2 ? bytes[whole + 1] << 8 : 0);
    text[o] = ALPHABET[n >> 18];
    text[o + 1] = ALPHABET[(n >> 12) & 63];
    text[o + 2] = rest === 2 ? ALPHABET[(n >> 6) & 63] : PAD;
    text[o + 3] = PAD;
  }
  return new TextDecoder('ascii').decode(text);
}
