import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Staff } from '@/api/staff';

vi.mock('@/api/staff', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/staff')>()),
  getStaffList: vi.fn(),
}));
vi.mock('@/api/commission', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/commission')>()),
  getAppointDetail: vi.fn(),
  calcCommission: vi.fn(),
  calcOpenCardCommission: vi.fn(),
}));

const staffApi = await import('@/api/staff');
const commissionApi = await import('@/api/commission');
const { useStaffAssignment } = await import('@/components/staff-select/useStaffAssignment');
const { commissionResults } = await import('@/components/staff-select/commissionResults');
const { consumeFetch, openCardFetch, storedValueFetch } =
  await import('@/components/staff-select/commissionFetch');

type Line = import('@/components/staff-select/commissionFetch').ItemLine;
type StaffRow = import('@/components/staff-select/useStaffAssignment').StaffRow;

const STAFF: Staff[] = [
  {
    id: 1,
    name: '托尼',
    mobile: '13700000001',
    status: 1,
    job_id: 5,
    job: { id: 5, name: '美发师' },
  },
  {
    id: 2,
    name: '小美',
    mobile: '13700000002',
    status: 1,
    job_id: 6,
    job: { id: 6, name: '美甲师' },
  },
  { id: 3, name: '学徒', mobile: '', status: 1, job_id: null, job: null },
];

/** A fetch the test answers by hand, one call at a time. */
function manualFetch() {
  const pending: { ticked: number[]; resolve: (data: unknown) => void }[] = [];
  const fetch = vi.fn(
    (_line: Line, ticked: { id: number }[]) =>
      new Promise<unknown>((resolve) => {
        pending.push({ ticked: ticked.map((row) => row.id), resolve });
      }),
  );
  return { fetch, pending };
}

function entries(...rows: [number, number, number][]) {
  return rows.map(([id, commission, appoint]) => ({
    id,
    commission,
    appoint_commission: appoint,
  }));
}

beforeEach(() => {
  vi.mocked(staffApi.getStaffList).mockReset().mockResolvedValue({ list: STAFF, total: 3 });
  vi.mocked(commissionApi.getAppointDetail).mockReset().mockResolvedValue(true);
  vi.mocked(commissionApi.calcCommission).mockReset();
  vi.mocked(commissionApi.calcOpenCardCommission).mockReset();
});

async function opened(line: Line, fetch: ReturnType<typeof manualFetch>['fetch']) {
  const assignment = useStaffAssignment<Line>({
    fetchCommissions: fetch,
    listQuery: () => ({ type: 1, words: '', category_id: 0 }),
  });
  await assignment.init();
  await assignment.open(line);
  return assignment;
}

const row = (a: { staffList: { value: StaffRow[] } }, id: number): StaffRow =>
  a.staffList.value.find((r) => r.id === id)!;

describe('commission answers', () => {
  const list = entries([1, 10, 0], [2, 3, 1.5]);
  it.each([
    ['a list of entries', list],
    ['a one-element list holding them under staffs', [{ staffs: list }]],
    ['an object holding them under staffs', { staffs: list }],
  ])('reads %s', (_name, answer) => {
    expect(commissionResults(answer)).toEqual(list);
  });

  it.each([
    ['null', null],
    ['a number', 5],
    ['text', 'ok'],
    ['an object without staffs', { list }],
    ['staffs that are no list', { staffs: 'x' }],
    ['an empty list', []],
  ])('reads %s as empty', (_name, answer) => {
    expect(commissionResults(answer)).toEqual([]);
  });

  it('ignores entries without an id', () => {
    expect(commissionResults([{ commission: 1 }, ...list])).toEqual(list);
  });
});

describe('the staff assignment logic', () => {
  it('loads the staff once with the screen keys and ticks exactly the line staff', async () => {
    const { fetch } = manualFetch();
    const line: Line = {
      id: 9,
      price: 100,
      staffs: [
        { id: 2, name: '小美', commission: 7, is_manual: 1, is_appoint: 1, appoint_commission: 2 },
      ],
    };
    const a = await opened(line, fetch);
    expect(staffApi.getStaffList).toHaveBeenCalledWith({
      pageSize: 50,
      type: 1,
      words: '',
      category_id: 0,
    });
    expect(a.selectedIds.value).toEqual([2]);
    expect(a.visible.value).toBe(true);
    expect(row(a, 2)).toMatchObject({
      commission: 7,
      is_manual: 1,
      is_appoint: true,
      manual_base: 5,
    });
    expect(row(a, 1)).toMatchObject({
      commission: undefined,
      is_manual: undefined,
      is_appoint: undefined,
    });
    expect(fetch).not.toHaveBeenCalled();

    a.cancel();
    await a.open({ id: 9, staffs: [] });
    expect(staffApi.getStaffList).toHaveBeenCalledTimes(1);
    expect(a.selectedIds.value).toEqual([]);
    expect(row(a, 2).commission).toBeUndefined();
  });

  it('takes proposed commissions for the ticked staff', async () => {
    const { fetch, pending } = manualFetch();
    const line: Line = { id: 9, price: 100, staffs: [] };
    const a = await opened(line, fetch);
    a.toggleRow(row(a, 1));
    expect(a.calculating.value).toBe(true);
    expect(pending[0].ticked).toEqual([1]);
    pending[0].resolve(entries([1, 10, 0]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 1).commission).toBe(10);
    a.confirm();
    expect(line.staffs).toEqual([
      {
        id: 1,
        name: '托尼',
        avatar: undefined,
        job_id: 5,
        commission: 10,
        is_manual: 0,
        is_appoint: 0,
        appoint_commission: 0,
      },
    ]);
    expect(a.visible.value).toBe(false);
    expect(a.selectedIds.value).toEqual([]);
  });

  it('adds the requested-staff surcharge to a typed 10 once: 12.5, and 12.5 again later', async () => {
    const { fetch, pending } = manualFetch();
    const line: Line = { id: 9, price: 100, staffs: [] };
    const a = await opened(line, fetch);
    a.toggleRow(row(a, 2));
    pending[0].resolve(entries([2, 3, 0]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));

    a.typeCommission(row(a, 2), 10);
    expect(fetch).toHaveBeenCalledTimes(1); // typing does not recalculate
    expect(row(a, 2)).toMatchObject({ commission: 10, is_manual: 1, manual_base: 10 });

    a.setAppoint(row(a, 2), true);
    pending[1].resolve(entries([2, 5.5, 2.5]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 2).commission).toBe(12.5);

    // Every later recalculation: still 10 plus the surcharge, never 12.5 plus it.
    a.toggleRow(row(a, 1));
    pending[2].resolve(entries([1, 10, 0], [2, 5.5, 2.5]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 2).commission).toBe(12.5);
    expect(row(a, 1).commission).toBe(10);

    // Confirmed and opened again for the same line: the same.
    let followUps = 0;
    a.confirm(() => {
      followUps += 1;
    });
    expect(followUps).toBe(1);
    expect(line.staffs?.map((s) => [s.id, s.commission, s.is_manual, s.is_appoint])).toEqual([
      [1, 10, 0, 0],
      [2, 12.5, 1, 1],
    ]);
    await a.open(line);
    a.setAppoint(row(a, 1), false);
    pending[3].resolve(entries([1, 10, 0], [2, 5.5, 2.5]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 2).commission).toBe(12.5);

    // Not requested any more: back to the typed 10.
    a.setAppoint(row(a, 2), false);
    pending[4].resolve(entries([1, 10, 0], [2, 3, 0]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 2).commission).toBe(10);
  });

  it('drops stale answers and keeps calculating until the newest arrives', async () => {
    const { fetch, pending } = manualFetch();
    const a = await opened({ id: 9, price: 100, staffs: [] }, fetch);
    a.toggleRow(row(a, 1));
    a.toggleRow(row(a, 2));
    expect(pending.map((p) => p.ticked)).toEqual([[1], [1, 2]]);
    pending[1].resolve(entries([1, 5, 0], [2, 3, 0]));
    await vi.waitFor(() => expect(row(a, 1).commission).toBe(5));
    expect(a.calculating.value).toBe(false);
    pending[0].resolve(entries([1, 99, 0]));
    await Promise.resolve();
    await Promise.resolve();
    expect(row(a, 1).commission).toBe(5);
    expect(a.calculating.value).toBe(false);

    // An older answer arriving first neither writes nor ends the calculation.
    a.toggleRow(row(a, 3));
    a.toggleRow(row(a, 3));
    pending[2].resolve(entries([1, 77, 0]));
    await Promise.resolve();
    await Promise.resolve();
    expect(a.calculating.value).toBe(true);
    expect(row(a, 1).commission).toBe(5);
    pending[3].resolve(entries([1, 6, 0], [2, 3, 0]));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 1).commission).toBe(6);
  });

  it('stops on no result and on a failure, keeping the rows', async () => {
    const fetch = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('x'));
    const a = await opened({ id: 9, staffs: [] }, fetch);
    a.toggleRow(row(a, 1));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    a.toggleRow(row(a, 2));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(row(a, 1).commission).toBeUndefined();
    expect(a.selectedIds.value).toEqual([1, 2]);
  });

  it('asks nothing when nobody is ticked, and an empty tick list empties the line', async () => {
    const fetch = vi.fn().mockResolvedValue(entries([1, 10, 0]));
    const line: Line = {
      id: 9,
      staffs: [{ id: 1, name: '托尼', commission: 10, is_manual: 0, is_appoint: 0 }],
    };
    const a = await opened(line, fetch);
    a.setSelection([]);
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    expect(fetch).not.toHaveBeenCalled();
    a.confirm();
    expect(line.staffs).toEqual([]);
  });

  it('sends is_appoint 0 for every line staff while the feature is off', async () => {
    vi.mocked(commissionApi.getAppointDetail).mockResolvedValue(false);
    const fetch = vi.fn().mockResolvedValue(entries([1, 10, 0]));
    const line: Line = {
      id: 9,
      staffs: [{ id: 1, name: '托尼', commission: 10, is_manual: 0, is_appoint: 1 }],
    };
    const a = await opened(line, fetch);
    expect(a.appointEnabled.value).toBe(false);
    a.confirm();
    expect(line.staffs?.[0]).toMatchObject({ id: 1, is_appoint: 0, appoint_commission: 0 });
  });

  it('keeps the feature off when its switch cannot be read', async () => {
    vi.mocked(commissionApi.getAppointDetail).mockRejectedValue(new Error('offline'));
    const a = await opened({ id: 9 }, vi.fn());
    expect(a.appointEnabled.value).toBe(false);
  });

  it('keeps the line untouched on cancel', async () => {
    const fetch = vi.fn().mockResolvedValue(entries([2, 3, 0]));
    const staffs = [
      { id: 1, name: '托尼', commission: 10, is_manual: 0 as const, is_appoint: 0 as const },
    ];
    const line: Line = { id: 9, staffs };
    const a = await opened(line, fetch);
    a.toggleRow(row(a, 2));
    await vi.waitFor(() => expect(a.calculating.value).toBe(false));
    a.cancel();
    expect(line.staffs).toBe(staffs);
    expect(a.selectedIds.value).toEqual([]);
  });
});

describe('after a deal calculation', () => {
  it('takes the priced commissions of staff not typed by hand, and the surcharge of all', async () => {
    const line: Line = {
      id: 9,
      staffs: [
        { id: 1, name: '托尼', commission: 10, is_manual: 0, is_appoint: 0 },
        { id: 2, name: '小美', commission: 7, is_manual: 1, is_appoint: 1 },
      ],
    };
    const a = await opened(line, vi.fn().mockResolvedValue(undefined));
    a.applyPricedStaffs(line, [
      { id: 1, commission: '12.5', appoint_commission: 0 },
      { id: 2, commission: 9, appoint_commission: 1.5 },
      { id: 3, commission: 4, appoint_commission: 0 },
    ]);
    expect(line.staffs?.map((s) => [s.id, s.commission, s.appoint_commission])).toEqual([
      [1, 12.5, 0],
      [2, 7, 1.5],
    ]);
    expect(row(a, 1).commission).toBe(12.5);
    expect(row(a, 2)).toMatchObject({ commission: 7, appoint_commission: 1.5 });
    expect(row(a, 3).commission).toBeUndefined();

    // Another line's result leaves the open dialog alone.
    const other: Line = {
      id: 10,
      staffs: [{ id: 1, name: '托尼', commission: 1, is_manual: 0, is_appoint: 0 }],
    };
    a.applyPricedStaffs(other, { staffs: [{ id: 1, commission: 3, appoint_commission: 0 }] });
    expect(other.staffs?.[0].commission).toBe(3);
    expect(row(a, 1).commission).toBe(12.5);
  });
});

describe('what each screen asks', () => {
  const ticked = [
    { ...STAFF[0], is_appoint: true },
    { ...STAFF[1], is_appoint: false },
  ];

  it('quick order: "consume" with the line as it is', async () => {
    vi.mocked(commissionApi.calcCommission).mockResolvedValue({ code: 0, msg: '', data: [] });
    const fetch = consumeFetch<Line>(
      () => 0,
      () => true,
    );
    await fetch({ id: 9, type: 2, price: '30', number: 2 }, ticked);
    expect(commissionApi.calcCommission).toHaveBeenCalledWith({
      type: 'consume',
      member_id: 0,
      products: [
        {
          id: 9,
          type: 2,
          price: 30,
          real_price: 30,
          number: 2,
          is_custom_price: 0,
          staffs: [
            { id: 1, is_appoint: 1 },
            { id: 2, is_appoint: 0 },
          ],
        },
      ],
    });
    expect(await fetch({ price: 30 }, ticked)).toBeUndefined();
    expect(commissionApi.calcCommission).toHaveBeenCalledTimes(1);
  });

  it('card use: the value of one use as the real price when above 0', async () => {
    vi.mocked(commissionApi.calcCommission).mockResolvedValue({ code: 0, msg: '', data: [] });
    const fetch = consumeFetch<Line>(
      () => 12,
      () => false,
      true,
    );
    await fetch({ id: 9, type: 2, price: 30, number: 1, card_cost_price: '20' }, ticked);
    expect(vi.mocked(commissionApi.calcCommission).mock.calls[0][0]).toMatchObject({
      member_id: 12,
      products: [
        {
          price: 30,
          real_price: 20,
          is_custom_price: 1,
          staffs: [
            { id: 1, is_appoint: 0 },
            { id: 2, is_appoint: 0 },
          ],
        },
      ],
    });
    await fetch({ id: 9, price: 30, card_cost_price: 0 }, ticked);
    expect(vi.mocked(commissionApi.calcCommission).mock.calls[1][0]).toMatchObject({
      products: [{ real_price: 30, is_custom_price: 0, number: 1 }],
    });
  });

  it('quick amount and top-ups: "fast-stored" only above 0; no data is no result', async () => {
    vi.mocked(commissionApi.calcCommission).mockResolvedValue({
      code: 0,
      msg: '',
      data: { staffs: [] },
    });
    const fetch = storedValueFetch<Line & { amount?: number }>(
      (line) => line.amount ?? 0,
      () => true,
    );
    expect(await fetch({ amount: 0 }, ticked)).toBeUndefined();
    expect(commissionApi.calcCommission).not.toHaveBeenCalled();
    expect(await fetch({ amount: 88.5 }, ticked)).toEqual({ staffs: [] });
    expect(commissionApi.calcCommission).toHaveBeenCalledWith({
      type: 'fast-stored',
      amount: 88.5,
      staffs: [
        { id: 1, is_appoint: 1 },
        { id: 2, is_appoint: 0 },
      ],
    });
  });

  it('card opening: the card id and price; a non-zero code is no result', async () => {
    vi.mocked(commissionApi.calcOpenCardCommission).mockResolvedValue({
      code: 1,
      msg: '',
      data: [],
    });
    const fetch = openCardFetch<Line>(() => true);
    expect(await fetch({ id: 4, price: '199' }, ticked)).toBeUndefined();
    expect(commissionApi.calcOpenCardCommission).toHaveBeenCalledWith({
      card: { id: 4, price: 199 },
      staffs: [
        { id: 1, is_appoint: 1 },
        { id: 2, is_appoint: 0 },
      ],
    });
    expect(await fetch({ id: 4, price: 0 }, ticked)).toBeUndefined();
    expect(commissionApi.calcOpenCardCommission).toHaveBeenCalledTimes(1);
  });
});
