import { ref, shallowRef } from 'vue';
import { getAppointDetail } from '@/api/commission';
import { getStaffList, type Staff } from '@/api/staff';
import { yuanOf } from '@/api/money';
import { commissionResults } from './commissionResults';

/**
 * The staff assignment logic of the trade screens: which staff are credited on a trade line
 * and with what commission. One instance per screen; the screen supplies how commissions are
 * fetched for its kind of line (and extra keys of the staff-list request), the staff dialog
 * (`StaffSelectModal`) shows the state.
 */

/** A staff member as a line keeps and sends it. */
export interface LineStaff {
  id: number;
  name: string;
  avatar?: string;
  job_id?: number | null;
  /** Number, 0 when empty; a typed commission includes the requested-staff surcharge. */
  commission: number;
  is_manual: 0 | 1;
  is_appoint: 0 | 1;
  /** The surcharge inside `commission`, kept so a typed amount is not charged it twice. */
  appoint_commission?: number;
}

/** A staff row while the dialog is open. */
export interface StaffRow extends Staff {
  commission?: number;
  appoint_commission?: number;
  is_manual?: 0 | 1;
  manual_base?: number;
  is_appoint?: boolean;
}

/** What the dialog needs of a line: its staff, and its picture, name and price for the head. */
export interface AssignableLine {
  staffs?: LineStaff[];
  name?: string;
  image?: string;
  price?: number | string;
}

/**
 * Asks the back end for the commissions of `ticked` on `line`; answers the response's `data`
 * (any of the accepted shapes), or undefined when there is nothing to ask (no item id, no
 * amount) or the answer is no result.
 */
export type CommissionFetch<L extends AssignableLine> = (
  line: L,
  ticked: StaffRow[],
) => Promise<unknown>;

export interface StaffAssignmentOptions<L extends AssignableLine> {
  fetchCommissions: CommissionFetch<L>;
  /** Keys the screen merges into the staff-list request. */
  listQuery?: () => Record<string, unknown>;
}

export const STAFF_PAGE_SIZE = 50;

export function useStaffAssignment<L extends AssignableLine>(options: StaffAssignmentOptions<L>) {
  const staffList = ref<StaffRow[]>([]);
  const selectedIds = ref<number[]>([]);
  const visible = ref(false);
  const calculating = ref(false);
  const listLoading = ref(false);
  const appointEnabled = ref(false);
  const line = shallowRef<L | null>(null);
  let sequence = 0;

  /** Once per screen: whether the "是否指定" column shows. Errors are ignored. */
  async function init(): Promise<void> {
    try {
      appointEnabled.value = await getAppointDetail();
    } catch {
      // Without an answer the feature stays off.
    }
  }

  async function loadStaff(): Promise<void> {
    listLoading.value = true;
    try {
      const page = await getStaffList({ pageSize: STAFF_PAGE_SIZE, ...options.listQuery?.() });
      staffList.value = page.list.map((row) => ({ ...row }));
    } catch {
      // The client has shown the message.
    } finally {
      listLoading.value = false;
    }
  }

  /** Opens the dialog for `target`, its staff ticked with their commissions. */
  async function open(target: L): Promise<void> {
    line.value = target;
    if (!staffList.value.length) await loadStaff();
    const onLine = new Map((target.staffs ?? []).map((staff) => [staff.id, staff]));
    for (const row of staffList.value) {
      const staff = onLine.get(row.id);
      if (staff) {
        row.commission = yuanOf(staff.commission);
        row.is_manual = staff.is_manual ? 1 : 0;
        row.is_appoint = Boolean(staff.is_appoint);
        row.appoint_commission = yuanOf(staff.appoint_commission);
        row.manual_base = staff.is_manual
          ? yuanOf(row.commission - (row.is_appoint ? row.appoint_commission : 0))
          : undefined;
      } else {
        row.commission = undefined;
        row.is_manual = undefined;
        row.is_appoint = undefined;
        row.manual_base = undefined;
        row.appoint_commission = undefined;
      }
    }
    selectedIds.value = staffList.value.filter((row) => onLine.has(row.id)).map((row) => row.id);
    visible.value = true;
  }

  function tickedRows(): StaffRow[] {
    const ticked = new Set(selectedIds.value);
    return staffList.value.filter((row) => ticked.has(row.id));
  }

  /** Asks for the ticked rows' commissions; only the newest answer writes them. */
  async function recalculate(): Promise<void> {
    const ticket = ++sequence;
    calculating.value = true;
    try {
      const target = line.value;
      const ticked = tickedRows();
      if (!target || !ticked.length) return;
      const answer = await options.fetchCommissions(target, ticked);
      if (ticket !== sequence || answer === undefined || answer === null) return;
      const byId = new Map(commissionResults(answer).map((entry) => [Number(entry.id), entry]));
      for (const row of ticked) {
        const result = byId.get(row.id);
        if (!result) continue;
        row.appoint_commission = yuanOf(result.appoint_commission);
        row.commission = row.is_manual
          ? yuanOf((row.manual_base ?? row.commission ?? 0) + row.appoint_commission)
          : yuanOf(result.commission);
      }
    } catch {
      // The client has shown the message; the dialog keeps its state.
    } finally {
      if (ticket === sequence) calculating.value = false;
    }
  }

  /** The table's tick boxes (select-all included). */
  function setSelection(ids: (string | number)[]): void {
    selectedIds.value = ids.map(Number);
    if (visible.value) void recalculate();
  }

  function toggleRow(row: StaffRow): void {
    const ids = selectedIds.value.includes(row.id)
      ? selectedIds.value.filter((id) => id !== row.id)
      : [...selectedIds.value, row.id];
    setSelection(ids);
  }

  function setAppoint(row: StaffRow, value: boolean): void {
    row.is_appoint = value;
    if (visible.value) void recalculate();
  }

  /** A commission typed by hand: kept as the base the surcharge is added to. */
  function typeCommission(row: StaffRow, value: number | undefined): void {
    row.is_manual = 1;
    row.manual_base = value ?? 0;
    row.commission = value;
  }

  function toLineStaff(row: StaffRow): LineStaff {
    const appoint = appointEnabled.value && row.is_appoint;
    return {
      id: row.id,
      name: row.name,
      avatar: row.avatar,
      job_id: row.job_id,
      commission: yuanOf(row.commission),
      is_manual: row.is_manual ? 1 : 0,
      is_appoint: appoint ? 1 : 0,
      appoint_commission: appoint ? yuanOf(row.appoint_commission) : 0,
    };
  }

  /** "确定": the line takes the ticked staff in list order; then the screen's follow-up. */
  function confirm(followUp?: () => void): void {
    const target = line.value;
    if (target) target.staffs = tickedRows().map(toLineStaff);
    selectedIds.value = [];
    visible.value = false;
    followUp?.();
  }

  /**
   * After a deal calculation (card use): a priced line's `staffs` from the back end give its
   * staff their `appoint_commission` and, unless typed by hand, their `commission`; the
   * dialog's ticked rows take the same while it is open for that line.
   */
  function applyPricedStaffs(target: L, priced: unknown): void {
    const byId = new Map(commissionResults(priced).map((entry) => [Number(entry.id), entry]));
    if (!byId.size) return;
    for (const staff of target.staffs ?? []) {
      const result = byId.get(staff.id);
      if (!result) continue;
      staff.appoint_commission = yuanOf(result.appoint_commission);
      if (!staff.is_manual) staff.commission = yuanOf(result.commission);
    }
    if (!visible.value || line.value !== target) return;
    for (const row of tickedRows()) {
      const result = byId.get(row.id);
      if (!result) continue;
      row.appoint_commission = yuanOf(result.appoint_commission);
      if (!row.is_manual) row.commission = yuanOf(result.commission);
    }
  }

  /** "取消": the line stays as it was. */
  function cancel(): void {
    selectedIds.value = [];
    visible.value = false;
  }

  return {
    staffList,
    selectedIds,
    visible,
    calculating,
    listLoading,
    appointEnabled,
    line,
    init,
    loadStaff,
    open,
    recalculate,
    setSelection,
    toggleRow,
    setAppoint,
    typeCommission,
    applyPricedStaffs,
    confirm,
    cancel,
  };
}

export type StaffAssignment<L extends AssignableLine = AssignableLine> = ReturnType<
  typeof useStaffAssignment<L>
>;

/** The requests of each screen's fetch: the ticked staff as `id` and `is_appoint`. */
export function staffChoices(ticked: readonly StaffRow[], appointEnabled: boolean) {
  return ticked.map((row) => ({
    id: row.id,
    is_appoint: (appointEnabled && row.is_appoint ? 1 : 0) as 0 | 1,
  }));
}
