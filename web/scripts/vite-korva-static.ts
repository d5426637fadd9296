import { readFileSync } from 'node:fs';
import { fileURLToPath, URL } from 'node:url';
import type { Plugin } from 'vite';
import { buildIdentity } from './build-identity';

const webRoot = fileURLToPath(new URL('..', import.meta.url));
const rootFiles: Record<string, string> = {
  'manifest.webmanifest': 'application/manifest+json',
  'sw.js': 'text/javascript',
};

/**
 * Serves and emits the files that live beside index.html: the web app manifest, the
 * service worker (kept at the web root so its scope is the whole site) and version.json,
 * written with the build stamp of this build.
 */
export function korvaStatic(): Plugin {
  const identity = buildIdentity();
  const versionJson = `${JSON.stringify(identity, null, 2)}\n`;
  return {
    name: 'korva-static',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = (req.url ?? '').split('?')[0].replace(/^\//, '');
        if (name === 'version.json') {
          res.setHeader('Content-Type', 'application/json');
          res.end(versionJson);
          return;
        }
        const type = rootFiles[name];
        if (!type) {
          next();
          return;
        }
        res.setHeader('Content-Type', type);
        res.end(readFileSync(`${webRoot}/${name}`));
      });
    },
    generateBundle() {
      for (const name of Object.keys(rootFiles)) {
        this.emitFile({
          type: 'asset',
          fileName: name,
          source: readFileSync(`${webRoot}/${name}`),
        });
      }
      this.emitFile({ type: 'asset', fileName: 'version.json', source: versionJson });
    },
  };
}
