import { describe, expect, it, vi } from 'vitest';

vi.mock('@arco-design/web-vue', () => ({
  Message: { error: vi.fn() },
  Modal: { error: vi.fn() },
}));

const { Message, Modal } = await import('@arco-design/web-vue');
const { showError, showErrorDialog } = await import('@/api/feedback');

describe('API client feedback', () => {
  it('shows error messages for 5000 ms', () => {
    showError('Request Error');
    expect(Message.error).toHaveBeenCalledWith({ content: 'Request Error', duration: 5000 });
  });

  it('offers a cancel button on the error dialog', () => {
    const onOk = vi.fn();
    showErrorDialog({ title: 't', content: 'c', okText: 'o', onOk });
    expect(Modal.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: 't', content: 'c', okText: 'o', hideCancel: false, onOk }),
    );
  });
});
