/*
 * Checks that the roles of a GlGraphInputData and its properties() set stay in step. Binding to a
 * graph, by the constructor or by setGraph(), fills five roles from the graph's properties of
 * conventional names, and setProperty() or setElementAnimationFrame() then changes a single role.
 * After such a change the tests look at the same state from several sides: the typed getter,
 * getProperty() by role, and the set. Comparisons are of pointers, so an equal copy of a property
 * would not pass.
 */
#include <memory>
#include <set>

#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "TestSupport.h"

using omx::GlGraphInputData;

// QtTest keeps column values in QVariant, so the enum must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(GlGraphInputData::PropertyName)

class TestGlGraphInputData : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void bindsConventionalProperties() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    // Declared after the graph, so it is destroyed while the graph still exists.
    const GlGraphInputData data(g.get());
    QCOMPARE(data.getGraph(), g.get());

    // The properties are the graph's own, added on the way.
    QCOMPARE(data.getElementColor(),
             g->getProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY));
    QCOMPARE(data.getElementLayout(),
             g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY));
    QCOMPARE(data.getElementSize(),
             g->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY));
    QCOMPARE(data.getElementTexture(),
             g->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY));
    QCOMPARE(data.getElementAnimationFrame(),
             g->getProperty<omx::IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY));
    // Pins the number itself: renumbering the enum fails here even if all lookups still agree.
    QCOMPARE(int(GlGraphInputData::VIEW_ANIMATIONFRAME), 20);
    QCOMPARE(data.getProperty(GlGraphInputData::VIEW_ANIMATIONFRAME),
             g->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY));

    const std::set<omx::PropertyInterface*> expected{
        g->getProperty(omx::GlGraphInputData::COLOR_PROPERTY),
        g->getProperty(omx::GlGraphInputData::LAYOUT_PROPERTY),
        g->getProperty(omx::GlGraphInputData::SIZE_PROPERTY),
        g->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY),
        g->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY)};
    // Equality of the whole sets also rules out a null entry or a sixth property.
    QVERIFY(data.properties() == expected);
  }

  void conventionalNameOfAnotherType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<GlGraphInputData::PropertyName>("role");
    // The names are spelled out instead of taken from the constants, so a changed constant would
    // leave its role bound and fail the row.
    QTest::newRow("colour") << "viewColor" << GlGraphInputData::VIEW_COLOR;
    QTest::newRow("layout") << "viewLayout" << GlGraphInputData::VIEW_LAYOUT;
    QTest::newRow("size") << "viewSize" << GlGraphInputData::VIEW_SIZE;
    QTest::newRow("texture") << "viewTexture" << GlGraphInputData::VIEW_TEXTURE;
    QTest::newRow("animation frame") << "viewAnimationFrame"
                                     << GlGraphInputData::VIEW_ANIMATIONFRAME;
  }

  void conventionalNameOfAnotherType() {
    QFETCH(QString, name);
    QFETCH(GlGraphInputData::PropertyName, role);
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    // Must exist before the data object is built, since the constructor is what looks the names
    // up.
    omx::DoubleProperty* other = g->getLocalProperty<omx::DoubleProperty>(name.toStdString());
    QVERIFY(other);

    GlGraphInputData data(g.get());
    QCOMPARE(data.getProperty(role), static_cast<omx::PropertyInterface*>(nullptr));
    // Only the role whose name is taken stays empty; the other four of the five are bound as
    // usual.
    QCOMPARE(data.properties().size(), std::size_t(4));
    QVERIFY(data.properties().count(other) == 0);
    // The graph's property is left as it was.
    QCOMPARE(g->getProperty(name.toStdString()), static_cast<omx::PropertyInterface*>(other));
  }

  void nullGraph() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    GlGraphInputData data(nullptr);
    // A failing check returns from the lambda alone, so the test function carries on, though it is
    // still reported as failed.
    const auto expectEmpty = [&data] {
      QCOMPARE(data.getGraph(), static_cast<omx::Graph*>(nullptr));
      for (int role = 0; role < GlGraphInputData::NB_PROPS; ++role)
        QVERIFY2(!data.getProperty(GlGraphInputData::PropertyName(role)),
                 qPrintable(QString("role %1").arg(role)));
      QVERIFY(data.properties().empty());
    };
    expectEmpty();
    data.setGraph(g.get());
    QCOMPARE(data.properties().size(), std::size_t(5));
    // Unbinding has to empty the roles just filled, not merely forget the graph.
    data.setGraph(nullptr);
    expectEmpty();
  }

  void replacingARole() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    const omx::node n = g->addNode();
    GlGraphInputData data(g.get());
    omx::IntegerProperty* former = data.getElementAnimationFrame();
    // A marker value, read back below to show that replacing the property did not reset it.
    former->setNodeValue(n, 7);

    // Made without a name, so looking up the conventional name in the graph still finds the former
    // property.
    omx::IntegerProperty own(g.get());
    data.setElementAnimationFrame(&own);
    QCOMPARE(data.getElementAnimationFrame(), &own);
    QCOMPARE(data.getProperty(GlGraphInputData::VIEW_ANIMATIONFRAME),
             static_cast<omx::PropertyInterface*>(&own));
    QVERIFY(data.properties().count(&own) == 1);
    QVERIFY(data.properties().count(former) == 0);
    // One out, one in: the count stays at five.
    QCOMPARE(data.properties().size(), std::size_t(5));
    // The former property still belongs to the graph, values and all.
    QCOMPARE(g->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY),
             static_cast<omx::PropertyInterface*>(former));
    QCOMPARE(former->getNodeValue(n), 7);

    data.setElementAnimationFrame(former);
    QCOMPARE(data.getElementAnimationFrame(), former);
    QVERIFY(data.properties().count(former) == 1);
    QVERIFY(data.properties().count(&own) == 0);

    // Null empties the role through the untyped setter, and the set shrinks to four.
    data.setProperty(GlGraphInputData::VIEW_ANIMATIONFRAME, nullptr);
    QVERIFY(!data.getElementAnimationFrame());
    QVERIFY(data.properties().count(former) == 0);
    QCOMPARE(data.properties().size(), std::size_t(4));
  }

  void propertyInTwoRoles() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    GlGraphInputData data(g.get());
    omx::IntegerProperty shared(g.get());
    // A second role, given by number, so that one property can be held twice.
    const auto spare = GlGraphInputData::PropertyName(10);

    data.setProperty(GlGraphInputData::VIEW_ANIMATIONFRAME, &shared);
    data.setProperty(spare, &shared);
    // Putting a property in a role it already holds keeps it.
    data.setProperty(spare, &shared);
    QVERIFY(data.properties().count(&shared) == 1);

    data.setProperty(GlGraphInputData::VIEW_ANIMATIONFRAME, nullptr);
    QVERIFY2(data.properties().count(&shared) == 1, "still in the spare role");
    // The set must follow the roles, not the number of calls: had the repeated call above counted
    // as a third holding, the property would still be listed after this.
    data.setProperty(spare, nullptr);
    QVERIFY(data.properties().count(&shared) == 0);
  }

  void typedAccessToAPropertyOfAnotherType() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    GlGraphInputData data(g.get());
    omx::DoubleProperty metric(g.get());
    // The untyped setter takes a property of any type. The typed getter then gives null, so null
    // from it does not prove that the role is empty; getProperty() tells the two cases apart.
    data.setProperty(GlGraphInputData::VIEW_ANIMATIONFRAME, &metric);
    QCOMPARE(data.getProperty(GlGraphInputData::VIEW_ANIMATIONFRAME),
             static_cast<omx::PropertyInterface*>(&metric));
    QVERIFY(!data.getElementAnimationFrame());
  }

  void rebindingToAnotherGraph() {
    std::unique_ptr<omx::Graph> first(omx::newGraph());
    std::unique_ptr<omx::Graph> second(omx::newGraph());
    GlGraphInputData data(first.get());
    omx::IntegerProperty own(first.get());
    data.setElementAnimationFrame(&own);

    // Rebinding replaces a property set by hand as well as those found by name, so nothing of the
    // first graph may remain in a role.
    data.setGraph(second.get());
    QCOMPARE(data.getGraph(), second.get());
    QCOMPARE(data.getElementAnimationFrame(), second->getProperty<omx::IntegerProperty>(
                                                  omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY));
    // Names any leftover by its owner, which the count of five alone would not reveal.
    for (omx::PropertyInterface* p : data.properties())
      QCOMPARE(p->getGraph(), second.get());
    QCOMPARE(data.properties().size(), std::size_t(5));
  }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestGlGraphInputData)
#include "tst_glgraphinputdata.moc"
