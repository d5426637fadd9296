import { Message, Modal } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/message/style/css.js';
import '@arco-design/web-vue/es/modal/style/css.js';

/** How the API client talks to the user; kept apart so the interceptors can be tested. */

export const MESSAGE_DURATION = 5000;

export function showError(text: string): void {
  Message.error({ content: text, duration: MESSAGE_DURATION });
}

export interface ConfirmDialog {
  title: string;
  content: string;
  okText: string;
  onOk: () => void;
}

export function showErrorDialog(dialog: ConfirmDialog): void {
  Modal.error({
    title: dialog.title,
    content: dialog.content,
    okText: dialog.okText,
    hideCancel: false,
    onOk: dialog.onOk,
  });
}
