/**
 * Background work that every navigation of a signed-in user starts (for example refreshing
 * the receipt print settings). Areas register their task once at start-up; a task's failure
 * is its own business and never holds up the navigation.
 */
type Task = () => Promise<unknown> | void;

const tasks: Task[] = [];

export function addSignedInTask(task: Task): void {
  tasks.push(task);
}

export function runSignedInTasks(): void {
  for (const task of tasks) {
    try {
      Promise.resolve(task()).catch(() => undefined);
    } catch {
      // Same as a rejected task.
    }
  }
}
