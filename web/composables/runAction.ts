import { Message } from '@arco-design/web-vue';

/**
 * Runs a write the user asked for (delete, restore, …): on success says `message` ("操作成功"
 * unless said) and answers true; on failure answers false (the client has shown why).
 */
export async function runAction(
  action: () => Promise<unknown>,
  message = '操作成功',
): Promise<boolean> {
  try {
    await action();
  } catch {
    return false;
  }
  Message.success(message);
  return true;
}
