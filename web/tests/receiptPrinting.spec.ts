import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick, ref } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import ArcoVue, { Message } from '@arco-design/web-vue';
import type { Order } from '@/api/order';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/printer', () => ({
  getPrintConfig: vi.fn(),
  savePrintConfig: vi.fn(),
  getCloudPrinter: vi.fn(),
  saveCloudPrinter: vi.fn(),
}));
vi.mock('@/api/desktop', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/desktop')>()),
  listPrinters: vi.fn(),
}));

const api = await import('@/api/printer');
const desktop = await import('@/api/desktop');
const {
  PRINT_CONFIG_DEFAULTS,
  currentPrintConfig,
  loadPrintConfig,
  mergeConfig,
  resetPrintConfigLoad,
} = await import('@/receipt/printConfig');
const printing = await import('@/receipt/receiptPrinting');
const { FRAME_LINGER_MS, QR_WAIT_MS, printReceiptHtml } = await import('@/receipt/receiptHtml');
const { statusTag } = await import('@/receipt/printerSettings');
const { default: PrinterSettingTab } = await import('@/receipt/PrinterSettingTab.vue');

beforeAll(stubMatchMedia);

const sale: Order = {
  id: 9,
  order_number: '2612170009',
  created_at: '2026-12-17 09:00:00',
  products: [],
  total_original_price: 30,
};

function fakeDeps(changes: Partial<Parameters<typeof printing.createReceiptPrinting>[0]> = {}) {
  const deps = {
    isDesktop: true,
    wantPrint: ref(true),
    localPrinter: ref(''),
    config: () => ({ ...PRINT_CONFIG_DEFAULTS }),
    fetchOrder: vi.fn(async (id: number) => ({ ...sale, id })),
    render: vi.fn(() => ({
      width: 438,
      height: 900,
      heightMm: 124,
      pixels: new Uint8ClampedArray(4),
    })),
    printSilent: vi.fn(async () => ({ ok: true, message: '' })),
    printHtml: vi.fn(),
    now: () => new Date(2026, 11, 17),
    notify: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() },
    askToChoosePrinter: vi.fn(async () => false),
    openPrinterSettings: vi.fn(),
    ...changes,
  };
  return deps;
}

describe('print after trade', () => {
  it('skips exactly the next print after "继续收款但不打印"', async () => {
    const deps = fakeDeps();
    const flow = printing.createReceiptPrinting(deps);
    expect(await flow.confirmPrinterBeforeTrade()).toBe(true);
    expect(deps.askToChoosePrinter).toHaveBeenCalledTimes(1);
    expect(flow.skipsNext()).toBe(true);
    await flow.printByOrderId(1);
    expect(deps.fetchOrder).not.toHaveBeenCalled();
    expect(flow.skipsNext()).toBe(false);
    // The machine gets its printer; the trade after that prints again.
    deps.localPrinter.value = ' 58mm ';
    await flow.printByOrderId(2);
    expect(deps.fetchOrder).toHaveBeenCalledWith(2);
    expect(deps.printSilent).toHaveBeenCalledWith(
      expect.objectContaining({ printerName: '58mm', width: 438, heightMm: 124 }),
    );
    expect(deps.notify.success).toHaveBeenCalledWith('已打印');
  });

  it('clears an unused skip mark at the next check', async () => {
    const deps = fakeDeps();
    const flow = printing.createReceiptPrinting(deps);
    await flow.confirmPrinterBeforeTrade();
    deps.wantPrint.value = false;
    expect(await flow.confirmPrinterBeforeTrade()).toBe(true);
    expect(flow.skipsNext()).toBe(false);
  });

  it('"去设置" stops the payment and opens the printer settings', async () => {
    const deps = fakeDeps({ askToChoosePrinter: vi.fn(async () => true) });
    const flow = printing.createReceiptPrinting(deps);
    expect(await flow.confirmPrinterBeforeTrade()).toBe(false);
    expect(deps.openPrinterSettings).toHaveBeenCalled();
    expect(flow.skipsNext()).toBe(false);
  });

  it.each([
    { what: 'in a browser', changes: { isDesktop: false } },
    { what: 'without "打印小票"', changes: { wantPrint: ref(false) } },
    { what: 'with a printer chosen', changes: { localPrinter: ref('58mm') } },
  ])('lets the payment go ahead without asking $what', async ({ changes }) => {
    const deps = fakeDeps(changes);
    expect(await printing.createReceiptPrinting(deps).confirmPrinterBeforeTrade()).toBe(true);
    expect(deps.askToChoosePrinter).not.toHaveBeenCalled();
  });

  it.each([
    { what: 'no order id', id: 0, fetch: undefined, warning: printing.NO_ORDER_ID },
    { what: 'an empty detail', id: 3, fetch: async () => null, warning: printing.NO_ORDER_DETAIL },
  ])('warns and prints nothing for $what', async ({ id, fetch, warning }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const deps = fakeDeps({
      localPrinter: ref('58mm'),
      ...(fetch ? { fetchOrder: vi.fn(fetch) } : {}),
    });
    await printing.createReceiptPrinting(deps).printByOrderId(id);
    expect(deps.notify.warning).toHaveBeenCalledWith(warning);
    expect(deps.printSilent).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it.each([
    {
      what: 'a failed detail',
      deps: { fetchOrder: vi.fn(async () => Promise.reject(new Error('网络错误'))) },
      text: '网络错误',
    },
    {
      what: 'a shell refusal',
      deps: { printSilent: vi.fn(async () => ({ ok: false, message: '打印机不存在：58mm' })) },
      text: '打印失败：打印机不存在：58mm',
    },
    {
      what: 'a bridge failure',
      deps: { printSilent: vi.fn(async () => Promise.reject('打印任务超时')) },
      text: '打印任务超时',
    },
    {
      what: 'a failure without text',
      deps: { printSilent: vi.fn(async () => Promise.reject(new Error(''))) },
      text: '打印失败',
    },
  ])('shows $what', async ({ deps: changes, text }) => {
    const deps = fakeDeps({ localPrinter: ref('58mm'), ...changes });
    await printing.createReceiptPrinting(deps).printByOrderId(4);
    expect(deps.notify.error).toHaveBeenCalledWith(text);
  });

  it('prints through the dialog in a browser and warns without a printer in the shell', async () => {
    const browser = fakeDeps({ isDesktop: false });
    await printing.createReceiptPrinting(browser).printOrder(sale);
    expect(browser.printHtml).toHaveBeenCalledWith(expect.stringContaining('2612170009'));
    expect(browser.notify.info).toHaveBeenCalledWith(printing.DIALOG_OPENED);
    const shell = fakeDeps({ localPrinter: ref('   ') });
    await printing.createReceiptPrinting(shell).printOrder(sale);
    expect(shell.notify.warning).toHaveBeenCalledWith(printing.NO_LOCAL_PRINTER);
    expect(shell.render).not.toHaveBeenCalled();
  });
});

describe('print frame', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.querySelectorAll('iframe').forEach((frame) => frame.remove());
  });

  function loadedFrame(qr: { complete: boolean } | null) {
    vi.useFakeTimers();
    const listeners: Record<string, () => void> = {};
    const image = qr && {
      ...qr,
      addEventListener: (type: string, fn: () => void) => (listeners[type] = fn),
    };
    const view = { focus: vi.fn(), print: vi.fn() };
    const frame = printReceiptHtml('<p>x</p>');
    Object.defineProperty(frame, 'contentWindow', { value: view });
    Object.defineProperty(frame, 'contentDocument', { value: { getElementById: () => image } });
    (frame.onload as () => void)();
    return { frame, view, listeners };
  }

  it('is off screen, 58 mm wide, and prints at once without a QR picture waiting', () => {
    const { frame, view } = loadedFrame(null);
    expect(frame.style.left).toBe('-10000px');
    expect(frame.style.width).toBe('58mm');
    expect(frame.style.height).toBe('180mm');
    expect(view.print).toHaveBeenCalledTimes(1);
    expect(document.body.contains(frame)).toBe(true);
    vi.advanceTimersByTime(FRAME_LINGER_MS);
    expect(document.body.contains(frame)).toBe(false);
  });

  it('waits for the QR picture once: load, error or 1.5 s, whichever is first', () => {
    const { view, listeners } = loadedFrame({ complete: false });
    expect(view.print).not.toHaveBeenCalled();
    listeners.load();
    listeners.error();
    vi.advanceTimersByTime(QR_WAIT_MS);
    expect(view.print).toHaveBeenCalledTimes(1);
    const late = loadedFrame({ complete: false });
    vi.advanceTimersByTime(QR_WAIT_MS);
    expect(late.view.print).toHaveBeenCalledTimes(1);
  });
});

describe('print configuration cache', () => {
  beforeEach(() => {
    localStorage.clear();
    resetPrintConfigLoad();
    vi.mocked(api.getPrintConfig).mockReset();
  });

  it('starts from the defaults and keeps old copies whole', () => {
    expect(currentPrintConfig()).toEqual(PRINT_CONFIG_DEFAULTS);
    localStorage.setItem('print-config', JSON.stringify({ name: '旧店名', phone: false }));
    const config = currentPrintConfig();
    expect(config.name).toBe('旧店名');
    expect(config.phone).toBe(false);
    expect(config.barcode).toBe(true);
    expect(config.print_mode).toBe('local');
  });

  it('merges an answer field by field', () => {
    const cached = { ...PRINT_CONFIG_DEFAULTS, name: '缓存', endnote: '尾注' };
    expect(mergeConfig(cached, { name: '新', qrcode: false })).toEqual({
      ...cached,
      name: '新',
      qrcode: false,
    });
    expect(mergeConfig(cached, null)).toBe(cached);
    expect(mergeConfig(cached, [1])).toBe(cached);
  });

  it('loads once per page, tries again after a failure, and never without a token', async () => {
    await loadPrintConfig();
    expect(api.getPrintConfig).not.toHaveBeenCalled();
    localStorage.setItem('token', 't');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.mocked(api.getPrintConfig).mockRejectedValueOnce(new Error('down'));
    localStorage.setItem('print-config', JSON.stringify({ name: '缓存' }));
    expect((await loadPrintConfig()).name).toBe('缓存');
    expect(warn).toHaveBeenCalledWith('[print-config] 加载打印配置失败，使用本地缓存');
    vi.mocked(api.getPrintConfig).mockResolvedValue({ endnote: '新尾注' });
    const loaded = await loadPrintConfig();
    expect(loaded).toMatchObject({ name: '缓存', endnote: '新尾注' });
    await loadPrintConfig();
    expect(api.getPrintConfig).toHaveBeenCalledTimes(2);
    expect(JSON.parse(localStorage.getItem('print-config')!)).toMatchObject({ endnote: '新尾注' });
    warn.mockRestore();
  });
});

describe('"打印设置" tab', () => {
  beforeEach(() => {
    localStorage.clear();
    for (const fn of Object.values(api)) vi.mocked(fn).mockReset();
    vi.mocked(desktop.listPrinters).mockReset();
    vi.mocked(api.savePrintConfig).mockResolvedValue(undefined);
  });

  const mountTab = async (desktopShell: boolean) => {
    const wrapper = mount(PrinterSettingTab, {
      props: { desktop: desktopShell },
      global: { plugins: [ArcoVue] },
      attachTo: document.body,
    });
    await flushPromises();
    return wrapper;
  };

  it('never lists printers in a browser', async () => {
    vi.mocked(api.getPrintConfig).mockResolvedValue({ name: '店' });
    const wrapper = await mountTab(false);
    expect(wrapper.find('[data-testid="local-printer"]').exists()).toBe(false);
    expect(desktop.listPrinters).not.toHaveBeenCalled();
    expect(wrapper.get('[data-testid="printer-mode-hint"]').text()).toContain(
      '调起浏览器系统打印对话框',
    );
    wrapper.unmount();
  });

  it('keeps the machine printer at once and copies the answer into the cache', async () => {
    const answer = { name: '柯沃', print_mode: '', status: 1 };
    vi.mocked(api.getPrintConfig).mockResolvedValue(answer as never);
    vi.mocked(desktop.listPrinters).mockResolvedValue(['58mm', 'Office']);
    const wrapper = await mountTab(true);
    expect(desktop.listPrinters).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem('print-config')!)).toMatchObject({
      name: '柯沃',
      print_mode: 'local',
    });
    const select = wrapper.findComponent({ name: 'Select' });
    select.vm.$emit('update:modelValue', '58mm');
    await nextTick();
    expect(localStorage.getItem('local-printer-name')).toBe('58mm');
    select.vm.$emit('update:modelValue', undefined);
    await nextTick();
    expect(localStorage.getItem('local-printer-name')).toBe('');
    expect(api.savePrintConfig).not.toHaveBeenCalled();
    wrapper.unmount();
  });

  it('refuses cloud mode without a bound printer and sends nothing', async () => {
    vi.mocked(api.getPrintConfig).mockResolvedValue({ print_mode: 'cloud', printer_id: 0 });
    const warning = vi.spyOn(Message, 'warning').mockImplementation(() => ({ close: () => {} }));
    const wrapper = await mountTab(false);
    expect(wrapper.get('[data-testid="printer-bound"]').text()).toBe('未设置打印机');
    await wrapper.get('[data-testid="printer-save"]').trigger('click');
    expect(warning).toHaveBeenCalledWith('云打印需要先设置打印机，或切换为本地打印机');
    expect(api.savePrintConfig).not.toHaveBeenCalled();
    wrapper.unmount();
  });

  it('saves the whole form and caches it', async () => {
    vi.mocked(api.getPrintConfig).mockResolvedValue({
      print_mode: 'cloud',
      printer_id: 4,
      status: 7,
      name: '店',
    });
    const success = vi.spyOn(Message, 'success').mockImplementation(() => ({ close: () => {} }));
    const wrapper = await mountTab(false);
    expect(wrapper.get('[data-testid="printer-status"]').text()).toBe('未知');
    await wrapper.get('[data-testid="printer-save"]').trigger('click');
    await flushPromises();
    const { printer_id, status, store_address, store_contact_mobile, store_qrcode, ...form } = {
      ...PRINT_CONFIG_DEFAULTS,
      print_mode: 'cloud' as const,
      name: '店',
    };
    void [printer_id, status, store_address, store_contact_mobile, store_qrcode];
    expect(api.savePrintConfig).toHaveBeenCalledWith(form);
    expect(success).toHaveBeenCalledWith('保存成功');
    expect(JSON.parse(localStorage.getItem('print-config')!)).toMatchObject({
      print_mode: 'cloud',
      printer_id: 4,
    });
    wrapper.unmount();
  });

  it.each([
    [0, '离线', 'red'],
    [1, '正常', 'green'],
    [2, '异常', 'orange'],
    [3, '未知', 'gray'],
    ['1', '未知', 'gray'],
  ])('shows status %s as %s', (status, text, color) => {
    expect(statusTag(status)).toEqual({ text, color });
  });
});
