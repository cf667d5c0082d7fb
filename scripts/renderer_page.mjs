// Drives the renderer page in Debian's headless Chromium (software WebGL) through its demo
// mode to take a screenshot. Used by scripts/page-screenshot; run that instead.
import { chromium } from 'playwright-core';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    page: { type: 'string' },
    payload: { type: 'string' },
    state: { type: 'string' },
    focus: { type: 'string' },
    out: { type: 'string' },
    wait: { type: 'string', default: '8' },
    size: { type: 'string', default: '1280x800' },
  },
});
const [command] = positionals;
const [width, height] = values.size.split('x').map(Number);

const query = new URLSearchParams({ demo: pathToFileURL(values.payload).href });
if (values.state) query.set('state', pathToFileURL(values.state).href);
if (values.focus) query.set('focus', values.focus);
const url = `${pathToFileURL(values.page).href}?${query}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: [
    '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--allow-file-access-from-files', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--no-first-run',
  ],
});
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width, height } });
  page.on('pageerror', (error) => {
    failed = true;
    console.error(`page error: ${error.message}`);
  });
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().includes('ERR_UNKNOWN_URL_SCHEME')) console.error(`page: ${message.text()}`);
    if (message.type() === 'info') console.log(`page: ${message.text()}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.demo !== undefined, null, { timeout: 60000 });
  if (await page.evaluate(() => document.body.dataset.demo) !== 'loaded') throw new Error('the demo payload did not load');
  await page.waitForTimeout(Number(values.wait) * 1000);
  if (command === 'screenshot') {
    await page.screenshot({ path: values.out });
    console.log(`${values.out}: ${await page.evaluate(() => window.vantorelTest.objectCount())} objects drawn`);
  } else {
    throw new Error(`unknown command ${command}`);
  }
} catch (error) {
  failed = true;
  console.error(error.message);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
