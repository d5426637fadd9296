import { computed, reactive, ref } from 'vue';
import { Message, type FormInstance } from '@arco-design/web-vue';

export interface FormDialogOptions<Form extends { id?: number }, Source> {
  /** A blank form (read at every opening, so it may depend on state such as the last kind). */
  blank: () => Form;
  /** The form of an existing record, shown at once; default a blank form. */
  fromRecord?: (source: Source) => Form;
  /**
   * More of the form read after opening on a record (its detail). The answer fills the form
   * unless the dialog was opened again or closed meanwhile. A rejection closes the dialog:
   * a save without the record would blank it. Catch inside to keep the dialog open instead.
   */
  fetch?: (source: Source, form: Form) => Promise<Partial<Form>>;
  /** The save request of the form. */
  save: (form: Form) => Promise<unknown>;
  /** After a save, with `created` true for a new record: the owner's `saved` event. */
  onSaved?: (created: boolean, form: Form) => void;
  /** The message of a save; "操作成功" unless said. */
  message?: string;
}

/**
 * A form in a dialog: `open()` empty or `open(record)` from a record, `submit()` validates and
 * saves (says "操作成功", calls `onSaved`, answers true; false keeps the dialog open), `close()`
 * and `reset()`. Bind `formRef` to the `a-form`, `form` to its model and `submit` to the
 * dialog's `on-before-ok` (or to a footer button followed by `close()`).
 */
export function useFormDialog<Form extends { id?: number }, Source = Form>(
  options: FormDialogOptions<Form, Source>,
) {
  const visible = ref(false);
  /** The detail is being read: the form is not ready to save. */
  const loading = ref(false);
  const saving = ref(false);
  const formRef = ref<FormInstance>();
  const form = reactive(options.blank()) as Form;
  const isNew = computed(() => !form.id);
  /** Bumped at every opening and closing: a late detail of an earlier opening is dropped. */
  let opening = 0;

  const plain = () => form;

  /** Back to a blank form without messages; drops a detail still on its way. */
  function reset(): void {
    opening += 1;
    loading.value = false;
    Object.assign(form, options.blank());
    formRef.value?.clearValidate();
  }

  async function open(source?: Source | null): Promise<void> {
    reset();
    visible.value = true;
    if (source === undefined || source === null) return;
    if (options.fromRecord) Object.assign(form, options.fromRecord(source));
    if (!options.fetch) return;
    const ticket = opening;
    loading.value = true;
    try {
      const more = await options.fetch(source, plain());
      if (ticket === opening) Object.assign(form, more);
    } catch {
      if (ticket === opening) visible.value = false;
    } finally {
      if (ticket === opening) loading.value = false;
    }
  }

  function close(): void {
    reset();
    visible.value = false;
  }

  /** Validates and saves; true when saved (the dialog may close). */
  async function submit(): Promise<boolean> {
    if (loading.value || saving.value) return false;
    const errors = await formRef.value?.validate();
    if (errors) return false;
    const created = isNew.value;
    saving.value = true;
    try {
      await options.save(plain());
    } catch {
      return false;
    } finally {
      saving.value = false;
    }
    Message.success(options.message ?? '操作成功');
    options.onSaved?.(created, plain());
    return true;
  }

  return { visible, loading, saving, formRef, form, isNew, open, close, reset, submit };
}
