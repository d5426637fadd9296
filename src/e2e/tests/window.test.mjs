// The main window: placement, minimum size, closing, and automation only on request.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';

import { startShell, waitForPageLoad } from '../harness.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function hasXwininfo() {
  try {
    execFileSync('xwininfo', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

describe('main window', () => {
  it('is centred, keeps its minimum size and ends the process when closed', async () => {
    const shell = await startShell();
    try {
      const { driver } = shell;
      await waitForPageLoad(driver);

      if (hasXwininfo()) {
        const tree = execFileSync('xwininfo', ['-root', '-children'], {
          env: { ...process.env, DISPLAY: shell.display },
        }).toString();
        // 1440x900 on a 1920x1080 screen: x = 240, y = 90.
        assert.match(tree, /"柯沃掌柜".*1440x900\+240\+90/);
      }

      await driver.manage().window().setRect({ width: 800, height: 600 });
      const innerSize = () => driver.executeScript('return [innerWidth, innerHeight]');
      // The resize reaches the page asynchronously.
      await driver
        .wait(async () => (await innerSize())[0] !== 1440, 10000)
        .catch(() => undefined);
      assert.deepEqual(await innerSize(), [1180, 720]);

      const pids = shell.shellPids();
      assert.ok(pids.length > 0, 'the shell runs under the driver');
      await driver.close();
      const deadline = Date.now() + 10000;
      while (shell.shellPids().some((pid) => pids.includes(pid)) && Date.now() < deadline) {
        await sleep(100);
      }
      assert.deepEqual(
        shell.shellPids().filter((pid) => pids.includes(pid)),
        [],
        'closing the main window ends the shell',
      );
    } finally {
      await shell.stop();
    }
  });

  it('cannot be driven without --automation', async () => {
    // WebKitWebDriver refuses the session ("Failed to match capabilities"): the shell never
    // allows automation without the flag.
    await assert.rejects(startShell({ automation: false }));
  });
});
