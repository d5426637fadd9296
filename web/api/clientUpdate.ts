import { invokeDesktop } from './desktop';

/** A newer client program offered by the shell's updater. */
export interface ClientUpdate {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

export interface UpdaterEvent {
  seq: number;
  event: 'Started' | 'Progress' | 'Finished' | string;
  data?: { contentLength?: number | null; chunkLength?: number | null };
}

interface UpdaterEvents {
  events: UpdaterEvent[];
  running: boolean;
}

export type ProgressCallback = (downloaded: number, total: number) => void;

/** How often the page asks the shell for download events. */
export const EVENT_POLL_MS = 150;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function newToken(): string {
  const cryptoApi = globalThis.crypto;
  if (cryptoApi && typeof cryptoApi.randomUUID === 'function') return cryptoApi.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

/** The client update record, or null when the client is up to date. */
export async function checkClientUpdate(): Promise<ClientUpdate | null> {
  const found = await invokeDesktop<ClientUpdate | null>('updater_check');
  if (!found) return null;
  const { version, currentVersion, date, body } = found;
  return { version, currentVersion, date, body };
}

/**
 * Check again, then download and install the newer client, reporting (downloaded, total) after
 * every event. Fails with "当前已是最新版本" when nothing newer is offered any more.
 */
export async function downloadAndInstallClientUpdate(onProgress?: ProgressCallback): Promise<void> {
  const update = await checkClientUpdate();
  if (!update) throw new Error('当前已是最新版本');

  let downloaded = 0;
  let total = 0;
  const token = newToken();
  let after = 0;
  const apply = (event: UpdaterEvent) => {
    after = Math.max(after, event.seq);
    if (event.event === 'Started') {
      total = Number(event.data?.contentLength ?? 0) || 0;
    } else if (event.event === 'Progress') {
      downloaded += Number(event.data?.chunkLength ?? 0) || 0;
    }
    onProgress?.(downloaded, total);
  };
  const poll = async () => {
    const { events } = await invokeDesktop<UpdaterEvents>('updater_events', { token, after });
    for (const event of events ?? []) if (event.seq > after) apply(event);
  };

  let settled = false;
  const done = invokeDesktop<null>('updater_download_and_install', { token }).finally(() => {
    settled = true;
  });
  // Keep the rejection for the await below; the loop only polls events meanwhile.
  done.catch(() => undefined);
  while (!settled) {
    await Promise.race([wait(EVENT_POLL_MS), done.catch(() => undefined)]);
    if (!settled) await poll().catch(() => undefined);
  }
  try {
    await done;
  } finally {
    await poll().catch(() => undefined);
  }
}

/** Restart the client with the installed build. */
export const relaunchClient = () => invokeDesktop<null>('process_relaunch');
