// Steps of the till's sign-in screen in a Playwright page, as a cashier would take them.

export async function fillCredentials(page, { organisation, login, password }) {
  await page.getByLabel('ID организации').fill(organisation);
  await page.getByLabel('Логин').fill(login);
  await page.getByLabel('Пароль', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Войти в систему' }).click();
}

// After the credentials: the branch step when the employee has several branches, then the
// register step. Returns the branch and register names chosen.
export async function chooseBranchAndRegister(page, { registerIndex = 0, onBranchStep, onRegisterStep } = {}) {
  const branchHeading = page.getByRole('heading', { name: 'Выберите филиал' });
  const registerHeading = page.getByRole('heading', { name: 'Выберите свободную кассу' });
  await branchHeading.or(registerHeading).waitFor();
  let branch = '';
  if (await branchHeading.isVisible()) {
    await page.getByRole('list', { name: 'Филиалы' }).waitFor();
    await onBranchStep?.();
    const first = page.getByRole('list', { name: 'Филиалы' }).getByRole('button').first();
    branch = (await first.locator('.choice__title').innerText()).trim();
    await first.click();
  }
  await registerHeading.waitFor();
  const list = page.getByRole('list', { name: 'Свободные кассы' });
  await list.waitFor();
  await onRegisterStep?.();
  const row = list.getByRole('button').nth(registerIndex);
  const register = (await row.locator('.choice__title').innerText()).trim();
  await row.click();
  await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
  return { branch, register };
}

export async function typePin(page, pin) {
  for (const digit of pin) {
    await page.getByRole('group', { name: 'PIN-код' }).getByRole('button', { name: digit, exact: true }).click();
  }
}

export async function toastWith(page, text) {
  const toast = page.locator('.toast', { hasText: text });
  await toast.first().waitFor();
  return toast.first();
}

// Lets entrance animations finish so a screenshot shows the final look.
export function animationsDone(page) {
  return page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );
}

export async function dismissToasts(page) {
  for (const close of await page.getByRole('button', { name: 'Закрыть уведомление' }).all()) {
    await close.click().catch(() => {});
  }
}
