import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { createHash } from 'node:crypto';

const renderer = new URL('../', import.meta.url);
const html = readFileSync(new URL('index.html', renderer), 'utf8');

test('the content security policy admits exactly the inline import map', () => {
  const importMap = /<script type="importmap">([\s\S]*?)<\/script>/.exec(html)[1];
  const hash = createHash('sha256').update(importMap).digest('base64');
  const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]*)"/.exec(html)[1];
  assert.match(policy, new RegExp(`script-src [^;]*'sha256-${hash.replace(/[+/=]/g, '\\$&')}'`));
  assert.doesNotMatch(policy, /unsafe-inline'[^;]*;[^;]*script|script-src[^;]*unsafe-inline/);
  const map = JSON.parse(importMap).imports;
  assert.equal(map.three, './vendor/three/build/three.module.js');
  assert.equal(map['three/addons/'], './vendor/three/examples/jsm/');
});

test('every module import resolves to a page module or to a vendored Three.js file', () => {
  const cmake = readFileSync(new URL('../cmake/vendor_three.cmake', renderer), 'utf8');
  const jsDir = new URL('js/', renderer);
  const modules = new Set(readdirSync(jsDir));
  for (const file of modules) {
    const source = readFileSync(new URL(file, jsDir), 'utf8');
    for (const [, specifier] of source.matchAll(/(?:import|from)\s*\(?\s*'([^']+)'/g)) {
      if (specifier === 'three') continue;
      if (specifier.startsWith('three/addons/')) {
        assert.ok(cmake.includes(`examples/jsm/${specifier.slice('three/addons/'.length)}`), `${file}: ${specifier} is not vendored`);
      } else {
        assert.ok(specifier.startsWith('./') && modules.has(specifier.slice(2)), `${file}: ${specifier}`);
      }
    }
  }
});

test('the page preloads exactly the modules that main.js imports, directly or through others', () => {
  const jsDir = new URL('js/', renderer);
  const needed = new Set();
  const visit = (file) => {
    const source = readFileSync(new URL(file, jsDir), 'utf8');
    for (const [, specifier] of source.matchAll(/(?:import|from)\s*\(?\s*'\.\/([^']+)'/g)) {
      // The demo runs only in a plain browser that asks for it.
      if (specifier === 'demo.js' || needed.has(specifier)) continue;
      needed.add(specifier);
      visit(specifier);
    }
  };
  visit('main.js');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="js\/([^"]+)">/g)].map((m) => m[1]);
  assert.equal(new Set(preloaded).size, preloaded.length, 'no module twice');
  assert.deepEqual(new Set(preloaded), needed);
});

test('the page preloads the vendored Three.js files that its modules import, ahead of its own', () => {
  const jsDir = new URL('js/', renderer);
  const map = JSON.parse(/<script type="importmap">([\s\S]*?)<\/script>/.exec(html)[1]).imports;
  const needed = new Set();
  for (const file of readdirSync(jsDir)) {
    for (const [, specifier] of readFileSync(new URL(file, jsDir), 'utf8').matchAll(/from\s*'(three[^']*)'/g)) {
      needed.add(specifier === 'three' ? map.three.slice(2) : map['three/addons/'].slice(2) + specifier.slice('three/addons/'.length));
    }
  }
  // What the library's own entry imports beside it.
  const entry = readFileSync(new URL('../node_modules/three/build/three.module.js', renderer), 'utf8');
  for (const [, file] of entry.matchAll(/from '\.\/([^']+)'/g)) needed.add(`vendor/three/build/${file}`);
  const links = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
  const vendored = links.filter((href) => href.startsWith('vendor/'));
  assert.deepEqual(new Set(vendored), needed);
  assert.deepEqual(links.slice(0, vendored.length), vendored, 'before the page\'s modules');
});
