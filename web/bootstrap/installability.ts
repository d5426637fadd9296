import { canInstall, installed, isDesktop, isFinePointer } from './env';

interface BeforeInstallPromptEvent extends Event {
  prompt(): Promise<void>;
  userChoice: Promise<{ outcome: 'accepted' | 'dismissed' }>;
}

const DISPLAY_MODES = ['standalone', 'minimal-ui', 'window-controls-overlay'];

let heldPrompt: BeforeInstallPromptEvent | null = null;

function displayModeInstalled(): boolean {
  try {
    const matched = DISPLAY_MODES.some(
      (mode) => window.matchMedia(`(display-mode: ${mode})`).matches,
    );
    return matched || window.navigator.standalone === true;
  } catch {
    return false;
  }
}

function ensureLink(rel: string, href: string, matchHref: boolean): void {
  const links = Array.from(document.head.querySelectorAll<HTMLLinkElement>(`link[rel="${rel}"]`));
  const present = links.some((link) => !matchHref || link.getAttribute('href') === href);
  if (present) return;
  const link = document.createElement('link');
  link.rel = rel;
  link.href = href;
  document.head.appendChild(link);
}

function registerServiceWorker(): void {
  if (!('serviceWorker' in navigator)) return;
  const register = () => {
    navigator.serviceWorker.register('/sw.js').catch(() => undefined);
  };
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}

/** Sets up what makes the interface installable in a browser; nothing in the desktop shell. */
export function setupInstallability(): void {
  if (isDesktop) {
    installed.value = true;
    return;
  }
  try {
    installed.value = displayModeInstalled();
    for (const mode of DISPLAY_MODES) {
      const query = window.matchMedia(`(display-mode: ${mode})`);
      query.addEventListener?.('change', () => {
        installed.value = displayModeInstalled();
      });
    }
  } catch {
    // No media-query support: keep the flag as computed.
  }
  ensureLink('manifest', '/manifest.webmanifest', true);
  ensureLink('apple-touch-icon', '/logo-192.png', false);
  try {
    registerServiceWorker();
  } catch {
    // Registration failures are not the user's concern.
  }
  if (isFinePointer) {
    window.addEventListener('beforeinstallprompt', (event) => {
      event.preventDefault();
      heldPrompt = event as BeforeInstallPromptEvent;
      canInstall.value = true;
    });
  }
  window.addEventListener('appinstalled', () => {
    heldPrompt = null;
    canInstall.value = false;
    installed.value = true;
  });
}

/** Shows the held-back install prompt; resolves true when the user accepted it. */
export async function promptInstall(): Promise<boolean> {
  const event = heldPrompt;
  if (!event) return false;
  await event.prompt();
  const choice = await event.userChoice;
  heldPrompt = null;
  canInstall.value = false;
  return choice.outcome === 'accepted';
}
