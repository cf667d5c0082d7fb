// Reads the documents the program sends. They are JSON except that non-finite reals arrive
// as the bare words NaN, Infinity and -Infinity, which JSON.parse refuses; those are read
// here as the numbers they name. Strict JSON takes the engine's fast path.

const MAX_DEPTH = 512;
const STRING_STOP = /["\\]/g;
const NUMBER = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;

export class DocumentError extends Error {
  constructor(message) {
    super(message);
    this.name = 'DocumentError';
  }
}

export function parseDocument(text) {
  if (typeof text !== 'string') {
    throw new DocumentError('document is not text');
  }
  try {
    return JSON.parse(text);
  } catch (strictFailure) {
    return new TolerantReader(text).readDocument();
  }
}

const WORDS = [
  ['NaN', NaN],
  ['Infinity', Infinity],
  ['-Infinity', -Infinity],
  ['true', true],
  ['false', false],
  ['null', null],
];

class TolerantReader {
  constructor(text) {
    this.text = text;
    this.pos = 0;
  }

  fail(what) {
    throw new DocumentError(`${what} at character ${this.pos}`);
  }

  skipSpace() {
    const t = this.text;
    while (this.pos < t.length) {
      const c = t.charCodeAt(this.pos);
      if (c !== 0x20 && c !== 0x0a && c !== 0x0d && c !== 0x09) break;
      this.pos += 1;
    }
  }

  readDocument() {
    const value = this.readValue(0);
    this.skipSpace();
    if (this.pos !== this.text.length) this.fail('unexpected text after the document');
    return value;
  }

  readValue(depth) {
    if (depth > MAX_DEPTH) this.fail('document nested too deeply');
    this.skipSpace();
    const c = this.text[this.pos];
    if (c === '{') return this.readObject(depth);
    if (c === '[') return this.readArray(depth);
    if (c === '"') return this.readString();
    for (const [word, value] of WORDS) {
      if (this.text.startsWith(word, this.pos)) {
        this.pos += word.length;
        return value;
      }
    }
    if (c === '-' || (c >= '0' && c <= '9')) return this.readNumber();
    return this.fail(c === undefined ? 'unexpected end of document' : `unexpected '${c}'`);
  }

  readObject(depth) {
    const result = {};
    this.pos += 1;
    this.skipSpace();
    if (this.text[this.pos] === '}') {
      this.pos += 1;
      return result;
    }
    for (;;) {
      this.skipSpace();
      if (this.text[this.pos] !== '"') this.fail('expected a key');
      const key = this.readString();
      this.skipSpace();
      if (this.text[this.pos] !== ':') this.fail("expected ':'");
      this.pos += 1;
      // A key named __proto__ stays plain data, as JSON.parse keeps it.
      Object.defineProperty(result, key, {
        value: this.readValue(depth + 1), enumerable: true, writable: true, configurable: true,
      });
      this.skipSpace();
      const c = this.text[this.pos];
      this.pos += 1;
      if (c === '}') return result;
      if (c !== ',') this.fail("expected ',' or '}'");
    }
  }

  readArray(depth) {
    const result = [];
    this.pos += 1;
    this.skipSpace();
    if (this.text[this.pos] === ']') {
      this.pos += 1;
      return result;
    }
    for (;;) {
      result.push(this.readValue(depth + 1));
      this.skipSpace();
      const c = this.text[this.pos];
      this.pos += 1;
      if (c === ']') return result;
      if (c !== ',') this.fail("expected ',' or ']'");
    }
  }

  readString() {
    const start = this.pos;
    const t = this.text;
    let i = start + 1;
    for (;;) {
      STRING_STOP.lastIndex = i;
      if (!STRING_STOP.exec(t)) {
        this.pos = t.length;
        return this.fail('unterminated string');
      }
      i = STRING_STOP.lastIndex - 1;
      if (t[i] === '"') break;
      i += 2;
    }
    this.pos = i + 1;
    try {
      // The string's own escapes are JSON's: let the engine decode them.
      return JSON.parse(t.slice(start, this.pos));
    } catch {
      this.pos = start;
      return this.fail('malformed string');
    }
  }

  readNumber() {
    NUMBER.lastIndex = this.pos;
    const match = NUMBER.exec(this.text);
    if (!match) this.fail('malformed number');
    this.pos += match[0].length;
    return Number(match[0]);
  }
}
