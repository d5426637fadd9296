import { setApiBase } from '@/api/client';
import { getServerAddress, type ServerAddressState } from '@/api/desktop';

export interface ServerAddressDeps {
  read: () => Promise<ServerAddressState>;
  apply: (base: string) => void;
}

/**
 * In the desktop client, before the first request: the server address setting (or its
 * command-line / environment override) replaces the built-in API base. A shell without the
 * setting, or a failed read, leaves the built-in base.
 */
export async function applyServerAddress(
  deps: ServerAddressDeps = { read: getServerAddress, apply: setApiBase },
): Promise<void> {
  try {
    const { address } = await deps.read();
    if (address) deps.apply(address);
  } catch (error) {
    console.warn('[server-address] 读取服务器地址失败，使用内置地址', error);
  }
}
