// Every module of the page parses. A module that does not stops the whole page in the browser
// ("could not be loaded"), while the tests of the modules it never imports still pass.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const jsFolder = join(dirname(fileURLToPath(import.meta.url)), '..', 'js');

test('every page module parses as an ES module', () => {
  for (const name of readdirSync(jsFolder).filter((file) => file.endsWith('.js'))) {
    const checked = spawnSync(process.execPath, ['--input-type=module', '--check'], {
      input: readFileSync(join(jsFolder, name)),
    });
    assert.equal(checked.status, 0, `${name}: ${checked.stderr}`);
  }
});
