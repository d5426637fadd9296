import { computed, ref } from 'vue';

/** An item handed to the picker as already chosen. */
export interface PresetItem {
  product_id: number | string;
  name: string;
  [key: string]: unknown;
}

/** An item the picker hands back: one of it. */
export interface ChosenItem {
  product_id: number;
  name: string;
  number: number;
}

export type SelectMode = 'checkbox' | 'radio';

/** What the picker reads of a row. */
export interface PickableRow {
  id: number;
  name: string;
}

/**
 * The picker's chosen items, in the order chosen. Ticking adds an entry with a count of 1,
 * unticking removes it; in radio mode a choice replaces the one before.
 */
export function useProductSelection() {
  const chosen = ref<ChosenItem[]>([]);
  const mode = ref<SelectMode>('checkbox');
  const keys = computed(() => chosen.value.map((item) => item.product_id));

  const has = (id: number) => chosen.value.some((item) => item.product_id === id);

  /** Starts again from `preset`, every count back to 1. */
  function reset(preset: readonly PresetItem[] = [], selectMode: SelectMode = 'checkbox'): void {
    mode.value = selectMode;
    const seen = new Set<number>();
    const items: ChosenItem[] = [];
    for (const entry of preset) {
      const id = Number(entry.product_id);
      if (!Number.isInteger(id) || seen.has(id)) continue;
      seen.add(id);
      items.push({ product_id: id, name: entry.name, number: 1 });
    }
    chosen.value = selectMode === 'radio' ? items.slice(0, 1) : items;
  }

  /** A tick box (or radio mark) of `row` set to `checked`. */
  function set(row: PickableRow, checked: boolean): void {
    const entry: ChosenItem = { product_id: row.id, name: row.name, number: 1 };
    if (mode.value === 'radio') {
      if (checked) chosen.value = [entry];
      else chosen.value = chosen.value.filter((item) => item.product_id !== row.id);
      return;
    }
    if (checked && !has(row.id)) chosen.value = [...chosen.value, entry];
    if (!checked) chosen.value = chosen.value.filter((item) => item.product_id !== row.id);
  }

  /** A click on the row: toggles it; in radio mode it becomes the only choice. */
  function toggle(row: PickableRow): void {
    set(row, mode.value === 'radio' ? true : !has(row.id));
  }

  /** A copy of the chosen items, for the `confirm` event. */
  function result(): ChosenItem[] {
    return chosen.value.map((item) => ({ ...item }));
  }

  return { chosen, mode, keys, reset, set, toggle, result };
}

export const PICKER_TABLE_MIN = 240;
export const PICKER_TABLE_MAX = 640;

/** The table's height: the window height less 360, kept between 240 and 640 pixels. */
export function pickerTableHeight(windowHeight: number): number {
  return Math.min(PICKER_TABLE_MAX, Math.max(PICKER_TABLE_MIN, windowHeight - 360));
}
