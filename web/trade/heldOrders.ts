import { computed, ref } from 'vue';
import { defineStore } from 'pinia';
import { StorageKey } from '@/bootstrap/storage';

/**
 * Held orders ("挂单" / "取单"): trades parked by a screen and restored later, kept in local
 * storage as one JSON array, newest first. One list for the whole application; another window
 * changing the storage key reloads it here. Read errors give an empty list, write errors are
 * ignored.
 */

export interface HeldOrder<Snapshot = unknown> {
  /** Creation time in milliseconds, "-", six base-36 characters of a random number. */
  id: string;
  /** Route name of the screen that held it. */
  page: string;
  pageTitle: string;
  createdAt: number;
  summary: string;
  amount: number;
  data: Snapshot;
}

export const PAGE_TITLES: Record<string, string> = {
  QuickOrder: '项目消费',
  QuickAmount: '快捷收款',
  UseCard: '扣卡结账',
  ApplyCard: '充值办卡',
};

export function heldOrderId(now: number, random = Math.random()): string {
  return `${now}-${random.toString(36).slice(2, 8).padEnd(6, '0')}`;
}

function readStored(): HeldOrder[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(StorageKey.pendingOrders) ?? '[]');
    return Array.isArray(parsed)
      ? parsed.filter((entry): entry is HeldOrder => Boolean(entry) && typeof entry === 'object')
      : [];
  } catch {
    return [];
  }
}

function writeStored(list: HeldOrder[]): void {
  try {
    localStorage.setItem(StorageKey.pendingOrders, JSON.stringify(list));
  } catch {
    // Storage full or unavailable: the list stays in memory for this window.
  }
}

export const useHeldOrderStore = defineStore('heldOrders', () => {
  const list = ref<HeldOrder[]>(readStored());
  const count = computed(() => list.value.length);

  function reload(): void {
    list.value = readStored();
  }

  if (typeof window !== 'undefined') {
    window.addEventListener('storage', (event: StorageEvent) => {
      if (event.key === StorageKey.pendingOrders || event.key === null) reload();
    });
  }

  function save<Snapshot>(
    page: string,
    summary: string,
    amount: unknown,
    data: Snapshot,
  ): HeldOrder<Snapshot> {
    const createdAt = Date.now();
    const numeric = Number(amount);
    const record: HeldOrder<Snapshot> = {
      id: heldOrderId(createdAt),
      page,
      pageTitle: PAGE_TITLES[page] ?? page,
      createdAt,
      summary,
      amount: Number.isFinite(numeric) ? numeric : 0,
      data,
    };
    list.value = [record, ...list.value];
    writeStored(list.value);
    return record;
  }

  function take(id: string): HeldOrder | undefined {
    return list.value.find((entry) => entry.id === id);
  }

  function remove(id: string): void {
    list.value = list.value.filter((entry) => entry.id !== id);
    writeStored(list.value);
  }

  return { list, count, reload, save, take, remove };
});

/** The time of a held order in the list: local "YYYY-MM-DD HH:mm". */
export function heldTime(createdAt: number): string {
  const at = new Date(createdAt);
  const two = (value: number) => String(value).padStart(2, '0');
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}
