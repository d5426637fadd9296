import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { nextTick, reactive } from 'vue';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import { emptyDealResult, type DealResult, type TradeMember } from '@/api/deal';
import type { Member } from '@/api/member';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getMemberList: vi.fn(),
  getGradeOptions: vi.fn(),
}));
vi.mock('@/api/common', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/common')>()),
  getCommonConfig: vi.fn(),
  uploadFile: vi.fn(),
}));

const memberApi = await import('@/api/member');
const commonApi = await import('@/api/common');
const { useDeal } = await import('@/trade/useDeal');
const { walkIn, readWalkIn, adoptResultMember, clearMember, BAD_MOBILE } =
  await import('@/trade/tradeMember');
const { clampAmount, useOrderDiscount } = await import('@/trade/orderDiscount');
const { useDebouncedCalc } = await import('@/trade/useDebouncedCalc');
const { imagesToTake, uploadTradeImages, TOO_MANY_IMAGES, NO_IMAGE_FILES, UPLOAD_FAILED } =
  await import('@/trade/remarkImages');
const { useHeldOrderStore, heldOrderId, heldTime } = await import('@/trade/heldOrders');
const { usePaymentMethods, bookkeepingWarning } = await import('@/trade/usePaymentMethods');
const { pointsRows } = await import('@/trade/pointsRows');
const { default: MemberBar } = await import('@/trade/MemberBar.vue');
const { default: MemberSelect } = await import('@/trade/MemberSelect.vue');
const { default: TradeFooter } = await import('@/trade/TradeFooter.vue');
const { default: RemarkDialog } = await import('@/trade/RemarkDialog.vue');

beforeAll(stubMatchMedia);

let pinia: Pinia;
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'warning').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'error').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
  vi.useRealTimers();
});

/** A deal endpoint the test answers by hand, one request at a time. */
function manualPost() {
  const calls: {
    body: { submit: boolean; n: number };
    key?: string;
    resolve: (r: DealResult) => void;
    reject: (e: unknown) => void;
  }[] = [];
  const post = vi.fn(
    (body: { submit: boolean; n: number }, key?: string) =>
      new Promise<DealResult>((resolve, reject) => calls.push({ body, key, resolve, reject })),
  );
  return { post, calls };
}

const priced = (pay: string, extra: Partial<DealResult> = {}): DealResult => ({
  ...emptyDealResult(),
  pay_amount: pay,
  ...extra,
});

function dealFixture(check?: () => boolean) {
  const { post, calls } = manualPost();
  const member = reactive<TradeMember>(walkIn());
  const state = { n: 1, resets: 0 };
  const onResult = vi.fn();
  const deal = useDeal({
    post,
    request: (submit) => ({ submit, n: state.n }),
    member,
    check,
    onResult,
    reset: () => {
      state.resets += 1;
    },
    successMessage: '订单提交成功',
  });
  return { deal, calls, member, state, onResult };
}

describe('calculate then submit', () => {
  it('shows only the newest calculation: an older answer arriving last is dropped', async () => {
    const { deal, calls, onResult } = dealFixture();
    const first = deal.calculate();
    const second = deal.calculate();
    calls[1].resolve(priced('20.00'));
    expect(await second).toBe(true);
    expect(deal.result.value.pay_amount).toBe('20.00');
    expect(deal.loading.value).toBe(false);
    calls[0].resolve(priced('10.00'));
    expect(await first).toBe(false);
    expect(deal.result.value.pay_amount).toBe('20.00');
    expect(onResult).toHaveBeenCalledTimes(1);
  });

  it('keeps the busy flag until the newest calculation ends, also when an older one fails', async () => {
    const { deal, calls } = dealFixture();
    const first = deal.calculate();
    const second = deal.calculate();
    calls[0].reject(new Error('network'));
    expect(await first).toBe(false);
    expect(deal.loading.value).toBe(true);
    calls[1].resolve(priced('5.00'));
    await second;
    expect(deal.loading.value).toBe(false);
  });

  it('opens and closes the confirmation dialog with the flag', async () => {
    const { deal, calls } = dealFixture();
    const opened = deal.openConfirm();
    expect(deal.dialogVisible.value).toBe(true);
    calls[0].resolve(priced('5.00'));
    await opened;
    expect(deal.dialogVisible.value).toBe(true);
    void deal.calculate(false, false);
    expect(deal.dialogVisible.value).toBe(false);
  });

  it('adopts the member the back end resolved and always its balance', () => {
    const member: TradeMember = walkIn({ name: '张三', mobile: '13912345678' });
    adoptResultMember(
      member,
      priced('0', { member: { id: 7, name: '张三', mobile: '13912345678', balance: '30.00' } }),
    );
    expect(member).toMatchObject({ id: 7, name: '张三', balance: '30.00' });
    adoptResultMember(member, priced('0', { member: { name: 'x', balance: undefined } }));
    expect(member).toMatchObject({ id: 7, name: '张三', balance: 0 });
    clearMember(member);
    expect(member).toEqual({ name: '', mobile: '-', balance: 0 });
  });

  it('submits with one key per confirmation, reused on a retry of the same trade', async () => {
    const { deal, calls, state } = dealFixture();
    const tries = [deal.submit()];
    calls[0].reject(new Error('timeout'));
    expect(await tries[0]).toBe(false);
    tries.push(deal.submit());
    expect(calls[1].key).toBe(calls[0].key);
    expect(calls[0].key).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    calls[1].reject(new Error('again'));
    await tries[1];

    state.n = 2; // the cashier changed the trade
    tries.push(deal.submit());
    expect(calls[2].key).not.toBe(calls[0].key);
    calls[2].resolve(priced('0.00', { order_id: 41 }));
    expect(await tries[2]).toBe(true);

    tries.push(deal.submit()); // the next trade, even if it looks the same
    expect(calls[3].key).not.toBe(calls[2].key);
    expect(calls.filter((c) => c.body.submit === false)).toEqual([]);
  });

  it('resets the screen, empties the result and closes the dialog after an order', async () => {
    const { deal, calls, state } = dealFixture();
    deal.dialogVisible.value = true;
    const done = deal.submit();
    calls[0].resolve(priced('12.50', { order_id: 9 }));
    expect(await done).toBe(true);
    expect(state.resets).toBe(1);
    expect(deal.result.value).toEqual(emptyDealResult());
    expect(deal.dialogVisible.value).toBe(false);
    expect(Message.success).toHaveBeenCalledWith({ content: '订单提交成功', closable: true });
  });

  it('takes a written order even when a calculation started meanwhile', async () => {
    const { deal, calls, state } = dealFixture();
    const submitted = deal.submit();
    const recalc = deal.calculate();
    calls[0].resolve(priced('0.00', { order_id: 3 }));
    expect(await submitted).toBe(true);
    expect(state.resets).toBe(1);
    calls[1].resolve(priced('99.00'));
    expect(await recalc).toBe(false);
    expect(deal.result.value.pay_amount).toBe(0);
  });

  it('runs the screen check first and sends nothing when it refuses', async () => {
    const { deal, calls } = dealFixture(() => false);
    expect(await deal.submit()).toBe(false);
    expect(calls).toEqual([]);
  });

  it('sets figures without asking and drops the calculation under way', async () => {
    const { deal, calls } = dealFixture();
    const pending = deal.calculate();
    deal.showWithoutAsking({ pay_amount: 0, total_price: 0 });
    expect(deal.loading.value).toBe(false);
    calls[0].resolve(priced('8.00'));
    expect(await pending).toBe(false);
    expect(deal.result.value.pay_amount).toBe(0);
  });
});

describe('the member bar', () => {
  it.each([
    ['张三', '13912345678', { ok: true, name: '张三', mobile: '13912345678' }],
    [' 张三 ', ' 13912345678 ', { ok: true, name: '张三', mobile: '13912345678' }],
    ['', '', { ok: true, name: '', mobile: '-' }],
    ['李四', '12345', { ok: false, error: BAD_MOBILE }],
    ['李四', '23912345678', { ok: false, error: BAD_MOBILE }],
    ['李四', '139123456789', { ok: false, error: BAD_MOBILE }],
  ])('reads name %j and mobile %j', (name, mobile, expected) => {
    expect(readWalkIn(name, mobile)).toEqual(expected);
  });

  function mountBar(member: TradeMember, permissions = ['*']) {
    useUserStore().permissions = permissions;
    wrapper = mount(MemberBar, {
      props: { member },
      global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
      attachTo: document.body,
    });
    return wrapper;
  }

  it('refuses a mobile that is not 11 digits and emits nothing; an empty one is "-"', async () => {
    const bar = mountBar(walkIn());
    const name = bar.get('[data-testid="member-bar-name"] input');
    const mobile = bar.get('[data-testid="member-bar-mobile"] input');
    expect((name.element as HTMLInputElement).value).toBe('');
    await name.setValue(' 王五 ');
    await mobile.setValue('12345');
    await mobile.trigger('blur');
    expect(Message.warning).toHaveBeenCalledWith('请输入正确的 11 位手机号');
    expect(bar.emitted('change')).toBeUndefined();
    await mobile.setValue('');
    await mobile.trigger('keydown', { key: 'Enter' });
    expect(bar.emitted('change')).toEqual([['王五', '-']]);
  });

  it('hides the mobile field without member:phone and shows a member with its balance', async () => {
    const bar = mountBar(walkIn(), ['trade:order']);
    expect(bar.find('[data-testid="member-bar-mobile"]').exists()).toBe(false);
    await bar.setProps({
      member: { id: 5, name: '', mobile: '13900000000', balance: '12.5' },
    });
    expect(bar.get('[data-testid="member-bar-shown-name"]').text()).toBe('未命名会员');
    expect(bar.text()).not.toContain('13900000000');
    expect(bar.get('[data-testid="member-bar-balance"]').text()).toBe('当前余额 ¥12.50');
    await bar.get('[data-testid="member-bar-clear"]').trigger('click');
    expect(bar.emitted('clear')).toHaveLength(1);
  });
});

describe('the member picker', () => {
  const rows: Member[] = [
    { id: 1, name: '张三', mobile: '13912345678', balance: '10', products_count: 2 },
    { id: 2, name: '张四', mobile: '13912345679', balance: 0 },
  ];

  async function mountPicker(permissions = ['*']) {
    useUserStore().permissions = permissions;
    vi.mocked(memberApi.getGradeOptions).mockResolvedValue([]);
    wrapper = mount(MemberSelect, {
      global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
      attachTo: document.body,
    });
    await (wrapper.vm as unknown as { open: () => Promise<void> }).open();
    await flushPromises();
    return wrapper;
  }

  const searchField = () =>
    document.querySelector<HTMLInputElement>('[data-testid="member-select-search"] input')!;

  it('loads page 1 with the picker keys and masks mobiles without member:phone', async () => {
    vi.mocked(memberApi.getMemberList).mockResolvedValue({ list: rows, total: 2 });
    await mountPicker(['trade:order']);
    expect(vi.mocked(memberApi.getMemberList).mock.calls[0][0]).toEqual({
      page: 1,
      pageSize: 10,
      total: 0,
      showTotal: true,
      words: '',
      created_at: [],
    });
    const text = document.querySelector('[data-testid="member-select-table"]')!.textContent!;
    expect(text).toContain('****');
    expect(text).not.toContain('13912345678');
    expect(text).toContain('余额：¥10.00');
  });

  it('picks the one member a search finds, without a click', async () => {
    vi.mocked(memberApi.getMemberList).mockResolvedValue({ list: rows, total: 2 });
    const picker = await mountPicker();
    vi.mocked(memberApi.getMemberList).mockResolvedValue({ list: [rows[0]], total: 1 });
    const field = searchField();
    field.value = '13912345678';
    field.dispatchEvent(new Event('input'));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flushPromises();
    expect(vi.mocked(memberApi.getMemberList).mock.calls.at(-1)![0]).toMatchObject({
      words: '13912345678',
    });
    expect(picker.emitted('memberSelected')).toEqual([[rows[0]]]);
  });

  it('only filters when a search finds several members', async () => {
    vi.mocked(memberApi.getMemberList).mockResolvedValue({ list: rows, total: 2 });
    const picker = await mountPicker();
    const field = searchField();
    field.value = '张';
    field.dispatchEvent(new Event('input'));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flushPromises();
    expect(picker.emitted('memberSelected')).toBeUndefined();
  });
});

describe('the order discount', () => {
  it.each([
    [50, '30.00', 30],
    [-3, '30.00', 0],
    [12.345, '30.00', 12.35],
    [undefined, '30.00', 0],
    [5, 0, 0],
  ])('clamps %j to 0 … %j', (value, bound, expected) => {
    expect(clampAmount(value as number | undefined, bound)).toBe(expected);
  });

  it('applies typing after 300 ms and a clamped value when the field is left', async () => {
    vi.useFakeTimers();
    const runs: (number | null)[] = [];
    const discount = useOrderDiscount((apply) => debounced.schedule(apply));
    const debounced = useDebouncedCalc(async () => {
      runs.push(discount.changeGive.value);
    });
    discount.input(10);
    await vi.advanceTimersByTimeAsync(200);
    discount.input(45);
    expect(debounced.pending.value).toBe(true);
    await vi.advanceTimersByTimeAsync(299);
    expect(runs).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs).toEqual([45]);
    expect(debounced.pending.value).toBe(false);

    discount.commit('30.00'); // leaving the field: above the bound
    expect(discount.field.value).toBe(30);
    await vi.advanceTimersByTimeAsync(300);
    expect(runs).toEqual([45, 30]);

    discount.input(20);
    discount.commit('30.00'); // same as typed: only stored, one run
    await vi.advanceTimersByTimeAsync(300);
    expect(runs).toEqual([45, 30, 20]);
  });
});

describe('attached pictures', () => {
  const image = (name: string) => new File(['x'], name, { type: 'image/png' });
  const text = new File(['x'], 'a.txt', { type: 'text/plain' });

  it.each([
    [8, [image('a'), image('b'), image('c')], { ok: true, files: ['a'] }],
    [0, [text, image('a'), image('b')], { ok: true, files: ['a', 'b'] }],
    [9, [image('a')], { ok: false, error: TOO_MANY_IMAGES }],
    [3, [text], { ok: false, error: NO_IMAGE_FILES }],
  ])('with %i attached takes what fits', (attached, chosen, expected) => {
    const choice = imagesToTake(chosen, attached);
    expect(choice.ok ? { ok: true, files: choice.files.map((f) => f.name) } : choice).toEqual(
      expected,
    );
  });

  it('uploads in order and drops the whole batch when one fails', async () => {
    const busy = { close: vi.fn() };
    vi.spyOn(Message, 'loading').mockReturnValue(busy);
    const upload = vi.fn(async (file: File) => `/u/${file.name}`);
    expect(await uploadTradeImages([image('a'), image('b')], upload)).toEqual(['/u/a', '/u/b']);
    expect(Message.success).toHaveBeenCalledWith('已上传 2 张图片');
    upload.mockImplementationOnce(async () => '/u/x').mockRejectedValueOnce(new Error('500'));
    expect(await uploadTradeImages([image('a'), image('b')], upload)).toBeUndefined();
    expect(Message.error).toHaveBeenCalledWith(UPLOAD_FAILED);
    expect(busy.close).toHaveBeenCalledTimes(2);
    expect(Message.loading).toHaveBeenCalledWith({ content: '上传中...', duration: 0 });
  });

  it('in the remark dialog, with 8 attached, uploads only the first of three and hands back 9', async () => {
    vi.spyOn(Message, 'loading').mockReturnValue({ close: vi.fn() });
    vi.mocked(commonApi.uploadFile).mockReset().mockResolvedValue('/s/new.png');
    wrapper = mount(RemarkDialog, { attachTo: document.body });
    const dialog = wrapper.vm as unknown as {
      open: (remark: string, images: string[]) => void;
      addFiles: (files: File[]) => Promise<void>;
    };
    const attached = Array.from({ length: 8 }, (_, i) => `/s/${i}.png`);
    dialog.open('老顾客', attached);
    await flushPromises();
    await dialog.addFiles([image('a.png'), image('b.png'), image('c.png')]);
    expect(commonApi.uploadFile).toHaveBeenCalledTimes(1);
    expect(vi.mocked(commonApi.uploadFile).mock.calls[0][1]).toBe('a.png');
    await dialog.addFiles([image('d.png')]);
    expect(Message.warning).toHaveBeenCalledWith(TOO_MANY_IMAGES);
    expect(commonApi.uploadFile).toHaveBeenCalledTimes(1);
    const ok = [...document.querySelectorAll('.arco-modal-footer button')].find(
      (button) => button.textContent?.trim() === '确定',
    ) as HTMLElement;
    ok.click();
    await flushPromises();
    expect(wrapper.emitted('saved')).toEqual([['老顾客', [...attached, '/s/new.png']]]);
  });

  it('sends a picture under its own name, or upload.jpg as JPEG', async () => {
    const { uploadTradeImage } = await import('@/trade/remarkImages');
    vi.mocked(commonApi.uploadFile).mockResolvedValue('/s/1.jpg');
    expect(await uploadTradeImage(new File(['x'], '', { type: '' }))).toBe('/s/1.jpg');
    const [sent, name] = vi.mocked(commonApi.uploadFile).mock.calls[0];
    expect(name).toBe('upload.jpg');
    expect((sent as File).type).toBe('image/jpeg');
  });
});

describe('held orders', () => {
  it('shares the list across windows through the storage event', () => {
    const here = useHeldOrderStore(createPinia());
    const there = useHeldOrderStore(createPinia());
    const held = here.save('QuickOrder', '已选 2 个项目', '25.50', { products: [1, 2] });
    expect(held).toMatchObject({ page: 'QuickOrder', pageTitle: '项目消费', amount: 25.5 });
    expect(held.id).toMatch(/^\d+-[0-9a-z]{6}$/);
    expect(there.count).toBe(0);
    window.dispatchEvent(new StorageEvent('storage', { key: 'korva-trade-pending-orders' }));
    expect(there.count).toBe(1);
    expect(there.take(held.id)?.data).toEqual({ products: [1, 2] });

    there.remove(held.id);
    window.dispatchEvent(new StorageEvent('storage', { key: 'korva-trade-pending-orders' }));
    expect(here.count).toBe(0);
  });

  it('keeps the newest first, names other pages by themselves and stores odd amounts as 0', () => {
    const store = useHeldOrderStore();
    store.save('QuickOrder', 'a', 'x', {});
    const second = store.save('Elsewhere', 'b', undefined, {});
    expect(store.list.map((entry) => entry.summary)).toEqual(['b', 'a']);
    expect(second).toMatchObject({ pageTitle: 'Elsewhere', amount: 0 });
  });

  it('reads an unreadable list as empty', () => {
    localStorage.setItem('korva-trade-pending-orders', '{not json');
    expect(useHeldOrderStore().count).toBe(0);
    localStorage.setItem('korva-trade-pending-orders', '{"a":1}');
    expect(useHeldOrderStore(createPinia()).count).toBe(0);
  });

  it('formats ids and times', () => {
    expect(heldOrderId(1700000000000, 0.5)).toBe('1700000000000-i00000');
    const at = new Date(2026, 0, 5, 9, 7).getTime();
    expect(heldTime(at)).toBe('2026-01-05 09:07');
  });
});

describe('payment methods and points', () => {
  it('preselects the first method and warns for methods that only book the payment', async () => {
    vi.mocked(commonApi.getCommonConfig).mockResolvedValue({
      payment_types: [
        { id: 1, name: '现金' },
        { id: 3, name: '扫码收款' },
      ],
    });
    const methods = usePaymentMethods();
    await methods.load();
    expect(methods.payment).toEqual({ id: 1, name: '现金' });
    expect(bookkeepingWarning(methods.payment)).toBe(
      '当前收款方式只做记账处理。请确认已经通过现金收到款项后再进行收款操作。 ',
    );
    methods.choose(methods.methods.value[1]);
    expect(bookkeepingWarning(methods.payment)).toBe('');
  });

  it('leaves the list empty when the configuration fails', async () => {
    vi.mocked(commonApi.getCommonConfig).mockRejectedValue(new Error('down'));
    const methods = usePaymentMethods();
    await methods.load();
    expect(methods.methods.value).toEqual([]);
    expect(methods.payment.id).toBe(0);
  });

  it.each([
    ['switch off, points offered', {}, false, { offer: true, deduct: false }],
    [
      'switch on, no answer yet',
      {},
      true,
      { offer: true, deduct: true, amount: '8.00', points: 800 },
    ],
    [
      'points applied',
      { use_integral: 500, integral_deduct: '5.00' },
      true,
      { offer: true, deduct: true, amount: '5.00', points: 500 },
    ],
    ['not enabled', { integral_cash_enabled: false }, true, { offer: false }],
  ])('%s', (_name, extra, switchOn, expected) => {
    const result = priced('10.00', {
      integral_cash_enabled: true,
      max_deduct_integral: 800,
      max_deduct_amount: '8.00',
      ...extra,
    });
    expect(pointsRows(result, 5, switchOn)).toMatchObject(expected);
    expect(pointsRows(result, undefined, switchOn).offer).toBe(false);
  });
});

describe('the trade footer', () => {
  it('shows the pay button only with its permission and emits submit after the printer check', async () => {
    useUserStore().permissions = ['trade:quick'];
    wrapper = mount(TradeFooter, {
      props: { countText: '已选 1 个项目', payAmount: '12.50', perm: 'trade:quick' },
      global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
      attachTo: document.body,
    });
    expect(wrapper.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 12.50');
    expect(wrapper.find('[data-testid="trade-footer-hold"]').exists()).toBe(false);
    await wrapper.get('[data-testid="trade-footer-pay"]').trigger('click');
    await flushPromises();
    expect(wrapper.emitted('submit')).toHaveLength(1);

    await wrapper.setProps({ perm: 'trade:order', showHold: true });
    await nextTick();
    const pay = wrapper.find('[data-testid="trade-footer-pay"]');
    expect(!pay.exists() || (pay.element as HTMLElement).style.display === 'none').toBe(true);
    expect(wrapper.find('[data-testid="trade-footer-hold"]').exists()).toBe(true);
  });
});
