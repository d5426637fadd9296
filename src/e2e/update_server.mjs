// A static update host on 127.0.0.1 for the hot-update end-to-end tests: serves a folder
// (GET only), records every request path, and stops when asked. Also builds and publishes
// interface packages into that folder. A path can be held: its requests wait, as behind a
// slow network, until the test releases them, and are then answered from the folder.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PUBLISH = path.join(REPO, 'scripts/publish-frontend.sh');

export async function startUpdateServer() {
  const root = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-updates-'));
  const requests = [];
  const held = new Map();
  const server = http.createServer(async (req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(urlPath);
    const hold = held.get(urlPath);
    if (hold) {
      hold.waiting += 1;
      await hold.released;
    }
    const file = path.join(root, urlPath);
    if (req.method !== 'GET' || !file.startsWith(root + path.sep)) {
      res.writeHead(400).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Length': body.length }).end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/desktop`;
  const updateRoot = path.join(root, 'desktop');
  await mkdir(path.join(updateRoot, 'frontend'), { recursive: true });

  return {
    /** The update base for KORVA_DESKTOP_UPDATE_BASE. */
    base,
    updateRoot,
    requests: () => [...requests],
    /**
     * Holds requests for `urlPath` (e.g. '/desktop/frontend/latest.json') until the returned
     * release() is called; waiting() tells how many are held so far.
     */
    hold(urlPath) {
      let release;
      const released = new Promise((resolve) => {
        release = resolve;
      });
      const entry = {
        released,
        waiting: 0,
        release() {
          if (held.get(urlPath) === entry) held.delete(urlPath);
          release();
        },
      };
      held.set(urlPath, entry);
      return { waiting: () => entry.waiting, release: entry.release };
    },
    /** Publishes an existing interface folder with the project script; resolves with the manifest. */
    async publishFolder(dist, extra = []) {
      execFileSync(
        'bash',
        [PUBLISH, '--dist', dist, '--update-root', updateRoot, '--base-url', base, ...extra],
        { stdio: 'pipe' },
      );
      return JSON.parse(await readFile(path.join(updateRoot, 'frontend/latest.json'), 'utf8'));
    },
    /** Writes `files` ({ path: text }) into a folder and publishes it with the project script. */
    async publish(version, files, extra = []) {
      const dist = await writeDist(root, files);
      execFileSync(
        'bash',
        [
          PUBLISH,
          '--dist',
          dist,
          '--update-root',
          updateRoot,
          '--base-url',
          base,
          '--version',
          version,
          ...extra,
        ],
        { stdio: 'pipe' },
      );
      return JSON.parse(await readFile(path.join(updateRoot, 'frontend/latest.json'), 'utf8'));
    },
    /** Zips `files` as frontend/<name> without any check; resolves with its SHA-256. */
    async zipPackage(name, files) {
      const dist = await writeDist(root, files);
      const target = path.join(updateRoot, 'frontend', name);
      await rm(target, { force: true });
      execFileSync('zip', ['-q', '-r', '-X', target, '.'], { cwd: dist, stdio: 'pipe' });
      return createHash('sha256')
        .update(await readFile(target))
        .digest('hex');
    },
    /** Replaces frontend/latest.json with this manifest object. */
    async setManifest(manifest) {
      await writeFile(path.join(updateRoot, 'frontend/latest.json'), JSON.stringify(manifest));
    },
    packageUrl: (name) => `${base}/frontend/${name}`,
    async stop() {
      for (const entry of [...held.values()]) entry.release();
      await new Promise((resolve) => server.close(resolve));
      await rm(root, { recursive: true, force: true });
    },
  };
}

async function writeDist(root, files) {
  const dist = await mkdtemp(path.join(root, 'dist-'));
  for (const [name, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(dist, name)), { recursive: true });
    await writeFile(path.join(dist, name), text);
  }
  return dist;
}
