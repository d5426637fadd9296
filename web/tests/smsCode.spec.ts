import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { nextTick } from 'vue';

vi.mock('@/api/auth', () => ({
  getCaptcha: vi.fn(),
  sendVerifyCode: vi.fn(),
}));

const auth = await import('@/api/auth');
const { default: SmsCodeField } = await import('@/login/SmsCodeField.vue');

let wrapper: VueWrapper | undefined;

async function mountField(mobile: string) {
  wrapper = mount(SmsCodeField, { props: { mobile }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const sendButton = () => wrapper!.get('[data-testid="send-code"]');
const dialogOpen = () => document.body.querySelector('[data-testid="captcha-input"]') !== null;
const okButton = () =>
  document.body.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!;

async function typeCaptcha(text: string) {
  const input = document.body.querySelector<HTMLInputElement>(
    '[data-testid="captcha-input"] input',
  )!;
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await nextTick();
}

beforeEach(() => {
  let n = 0;
  vi.mocked(auth.getCaptcha)
    .mockReset()
    .mockImplementation(async () => {
      n += 1;
      return { img: `data:image/png;base64,${n}`, key: `key-${n}` };
    });
  vi.mocked(auth.sendVerifyCode).mockReset().mockResolvedValue(undefined);
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('text-message code', () => {
  it('loads a picture captcha when the form opens', async () => {
    const field = await mountField('13800000000');
    expect(auth.getCaptcha).toHaveBeenCalledTimes(1);
    expect(field.emitted('update:captchaKey')?.[0]).toEqual(['key-1']);
  });

  it.each(['', '1380000000', '138000000001', '           ', ' 1380000000 '])(
    'refuses the mobile %j before the captcha dialog',
    async (mobile) => {
      const field = await mountField(mobile);
      await sendButton().trigger('click');
      expect(field.emitted('error')?.[0]).toEqual(['请输入正确的手机号']);
      expect(dialogOpen()).toBe(false);
    },
  );

  it('asks for the captcha answer before sending', async () => {
    const field = await mountField('13800000000');
    await sendButton().trigger('click');
    expect(dialogOpen()).toBe(true);
    okButton().click();
    await flushPromises();
    expect(field.emitted('error')?.[0]).toEqual(['请输入图形验证码']);
    expect(auth.sendVerifyCode).not.toHaveBeenCalled();
  });

  it('sends the code, then counts 60 seconds down before allowing another', async () => {
    const field = await mountField(' 13800000000 ');
    vi.useFakeTimers();
    await sendButton().trigger('click');
    await typeCaptcha('ab12');
    okButton().click();
    await flushPromises();
    expect(auth.sendVerifyCode).toHaveBeenCalledWith({
      mobile: '13800000000',
      captcha_key: 'key-1',
      captcha: 'ab12',
    });
    expect(field.emitted('update:captcha')?.at(-1)).toEqual(['ab12']);
    expect(field.emitted('sent')).toHaveLength(1);
    await nextTick();
    expect(sendButton().text()).toBe('60s');
    expect(sendButton().attributes('disabled')).toBeDefined();
    await sendButton().trigger('click');
    okButton()?.click();
    await flushPromises();
    expect(auth.sendVerifyCode).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(59_000);
    await nextTick();
    expect(sendButton().text()).toBe('1s');
    vi.advanceTimersByTime(1_000);
    await nextTick();
    expect(sendButton().text()).toBe('获取验证码');
    expect(sendButton().attributes('disabled')).toBeUndefined();
  });

  it('shows the failure and loads a new captcha when sending fails', async () => {
    vi.mocked(auth.sendVerifyCode).mockRejectedValue(new Error('图形验证码错误'));
    const field = await mountField('13800000000');
    await sendButton().trigger('click');
    await typeCaptcha('zzzz');
    okButton().click();
    await flushPromises();
    expect(field.emitted('error')?.at(-1)).toEqual(['图形验证码错误']);
    expect(field.emitted('sent')).toBeUndefined();
    expect(auth.getCaptcha).toHaveBeenCalledTimes(2);
    expect(field.emitted('update:captchaKey')?.at(-1)).toEqual(['key-2']);
    expect(sendButton().text()).toBe('获取验证码');
  });
});

describe('countdown', () => {
  it('ticks once a second down to zero and stops there', async () => {
    const { useCountdown } = await import('@/login/useCountdown');
    vi.useFakeTimers();
    const { remaining, start } = useCountdown();
    start(60);
    vi.advanceTimersByTime(10_000);
    expect(remaining.value).toBe(50);
    vi.advanceTimersByTime(100_000);
    expect(remaining.value).toBe(0);
  });
});
