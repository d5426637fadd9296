import dayjs, { type Dayjs } from 'dayjs';

/**
 * The quick choices of a day range: "今天", "昨天", "本周" (Monday to Sunday), "本月" and
 * "近30天" (29 days ago to today), each as a pair of days from `now`.
 */
export function dateShortcuts(now: () => Dayjs = () => dayjs()) {
  const weekStart = (day: Dayjs) => day.subtract((day.day() + 6) % 7, 'day').startOf('day');
  const pairs: { label: string; value: () => Dayjs[] }[] = [
    { label: '今天', value: () => [now().startOf('day'), now().endOf('day')] },
    {
      label: '昨天',
      value: () => [now().subtract(1, 'day').startOf('day'), now().subtract(1, 'day').endOf('day')],
    },
    {
      label: '本周',
      value: () => [weekStart(now()), weekStart(now()).add(6, 'day').endOf('day')],
    },
    { label: '本月', value: () => [now().startOf('month'), now().endOf('month')] },
    {
      label: '近30天',
      value: () => [now().subtract(29, 'day').startOf('day'), now().endOf('day')],
    },
  ];
  return pairs.map(({ label, value }) => ({
    label,
    value: () => value().map((day) => day.toDate()),
  }));
}
